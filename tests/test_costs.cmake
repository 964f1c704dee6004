# Relative costs of the slowest tests (seconds of a release run), read by
# ctest: -j starts the costliest first. Without them a fresh build starts the
# tests in the order they were defined, and the longest could begin last.
set_tests_properties(Limits.HundredMegabyteTextLoadsReportsAndExports PROPERTIES COST 100)
set_tests_properties(html_browser.100k_devices PROPERTIES COST 90)
set_tests_properties(Limits.KeysGivenAMillionTimesKeepTheLastValue PROPERTIES COST 20)
set_tests_properties(Memory.EveryStageThatRunsOutEndsInItsFatalLine PROPERTIES COST 17)
set_tests_properties(export_json_crosscheck PROPERTIES COST 10)
set_tests_properties(Limits.AMillionTinyDevices PROPERTIES COST 9)
