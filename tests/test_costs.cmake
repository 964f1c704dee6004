# Relative costs of the slowest test programs' tests (seconds of a release
# run), read by ctest: -j starts the costliest first. Without them a fresh
# build starts the tests in the order they were defined, and the longest could
# begin last. (Tests added by add_test carry their COST where they are added:
# this file is read before them.)
set_tests_properties(Limits.HundredMegabyteTextLoadsReportsAndExports PROPERTIES COST 100)
set_tests_properties(Limits.KeysGivenAMillionTimesKeepTheLastValue PROPERTIES COST 20)
set_tests_properties(Memory.EveryStageThatRunsOutEndsInItsFatalLine PROPERTIES COST 17)
set_tests_properties(Limits.AMillionTinyDevices PROPERTIES COST 9)
