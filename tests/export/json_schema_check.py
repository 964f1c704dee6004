"""Validates a JSON document of scan-report against doc/scan-report.schema.json.

Shared by the Python tests that read the tool's JSON documents, so every
document they check is also checked against the published schema. Needs
Debian's python3-jsonschema, seen by /usr/bin/python3 (scripts/install-deps.sh
installs it); without it the tests fail rather than skip.

jsonschema took 17.7 s of CPU for the document of 100,000 devices, most of it
walking its own machinery for each of the 1.6 million values. A document of
more than SMALL_DEVICES devices is therefore judged by a check compiled here
from the same schema, with jsonschema's own rules for types, const and enum
and the same regular expressions; where that check finds any fault, jsonschema
checks the document again for its messages. The compiled check knows only the
keywords the schema uses and refuses to start on any other, and at its first
use each of its parts must judge a set of probe values as jsonschema does.
Smaller documents are judged by both, which must agree.
"""
import json
import os
import re

import jsonschema
from jsonschema._utils import equal, unbool

_SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                            "scan-report.schema.json")
SMALL_DEVICES = 1000
_validator = None
_compiled = None

# Keywords that only annotate: they never make a value invalid (format is
# checked only with a format checker, which these tests do not give).
_ANNOTATIONS = {"description", "title", "$schema", "$id", "$defs", "format"}


def _type_test(name):
    """jsonschema's type test of draft 2020-12 for `name`."""
    def not_bool(v):
        return not isinstance(v, bool)
    return {
        "array": lambda v: isinstance(v, list),
        "boolean": lambda v: isinstance(v, bool),
        "integer": lambda v: not_bool(v) and (isinstance(v, int)
                                              or isinstance(v, float) and v.is_integer()),
        "null": lambda v: v is None,
        "number": lambda v: not_bool(v) and isinstance(v, (int, float)),
        "object": lambda v: isinstance(v, dict),
        "string": lambda v: isinstance(v, str),
    }[name]


class _Compiler:
    """Turns each (sub)schema into a function of an instance that is true when
    the instance is valid; `probes` lists every part with its schema, for the
    check against jsonschema."""

    def __init__(self, root):
        self.root = root
        self.refs = {}
        self.probes = []

    def ref(self, pointer):
        if not pointer.startswith("#/$defs/") or "/" in pointer[len("#/$defs/"):]:
            raise ValueError("the compiled schema check does not resolve %r" % pointer)
        if pointer not in self.refs:
            self.refs[pointer] = None  # compiled on first use, so recursion ends
            self.refs[pointer] = self.compile(self.root["$defs"][pointer[len("#/$defs/"):]])
        return lambda v: self.refs[pointer](v)

    def compile(self, schema):
        unknown = set(schema) - _ANNOTATIONS - {"type", "const", "enum", "pattern", "properties",
                                                "required", "additionalProperties", "items",
                                                "oneOf", "$ref"}
        if unknown or schema.get("additionalProperties", False) is not False:
            raise ValueError("the compiled schema check does not know %r" % sorted(unknown))
        tests = []
        if "type" in schema:
            names = schema["type"] if isinstance(schema["type"], list) else [schema["type"]]
            kinds = [_type_test(n) for n in names]
            tests.append(lambda v: any(k(v) for k in kinds))
        if "const" in schema:
            const = schema["const"]
            tests.append(lambda v: equal(v, const))
        if "enum" in schema:
            enums = schema["enum"]

            def in_enum(v):  # jsonschema's own rule, as written there
                if v == 0 or v == 1:
                    return any(unbool(v) == unbool(e) for e in enums)
                return v in enums
            tests.append(in_enum)
        if "pattern" in schema:
            pattern = schema["pattern"]
            tests.append(lambda v: not isinstance(v, str) or re.search(pattern, v) is not None)
        if "required" in schema or "properties" in schema or "additionalProperties" in schema:
            required = list(schema.get("required", []))
            props = {k: self.compile(s) for k, s in schema.get("properties", {}).items()}
            closed = "additionalProperties" in schema

            def members(v):
                if not isinstance(v, dict):
                    return True
                if any(k not in v for k in required):
                    return False
                for k, item in v.items():
                    test = props.get(k)
                    if test is None:
                        if closed:
                            return False
                    elif not test(item):
                        return False
                return True
            tests.append(members)
        if "items" in schema:
            item_test = self.compile(schema["items"])
            tests.append(lambda v: not isinstance(v, list) or all(item_test(i) for i in v))
        if "oneOf" in schema:
            options = [self.compile(s) for s in schema["oneOf"]]
            tests.append(lambda v: sum(1 for o in options if o(v)) == 1)
        if "$ref" in schema:
            tests.append(self.ref(schema["$ref"]))
        if len(tests) == 1:
            test = tests[0]
        else:
            test = lambda v: all(t(v) for t in tests)  # noqa: E731
        self.probes.append((schema, test))
        return test


# Values every part of the schema is tried on, against jsonschema: each JSON
# type, the numbers that type rules tell apart, times inside and outside the
# pattern, the const and enum values with their look-alikes.
_PROBES = [None, True, False, 0, 1, -1, 1.0, 1.5, 2, "", "x", "1", "scan-report", "primary_ip",
           "2024-06-01T14:05:40Z", "2024-06-01T14:05:40.5+02:00", "2024-06-01 14:05:40Z",
           "x2024-06-01T14:05:40Z", "2024-06-01T14:05:40Zx", [], ["x"], [1], [None], {}, {"x": 1}]


def _compiled_check(schema):
    compiler = _Compiler(schema)
    check = compiler.compile(schema)
    for part, test in compiler.probes:
        judge = _validator.evolve(schema=part)
        for value in _PROBES:
            if test(value) != judge.is_valid(value):
                raise AssertionError("the compiled schema check judges %r otherwise than "
                                     "jsonschema under %s" % (value, json.dumps(part)[:200]))
    return check


def schema_errors(document):
    """The schema's complaints about `document` (parsed), as texts; empty when valid."""
    global _validator, _compiled
    if _validator is None:
        with open(_SCHEMA_PATH, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        _validator = jsonschema.Draft202012Validator(schema)
        _compiled = _compiled_check(schema)
    valid = _compiled(document)
    devices = document.get("devices") if isinstance(document, dict) else None
    if valid and isinstance(devices, list) and len(devices) > SMALL_DEVICES:
        return []
    errors = ["%s: %s" % ("/".join(str(p) for p in e.absolute_path) or "(document)", e.message)
              for e in _validator.iter_errors(document)][:10]
    if valid != (not errors):
        errors.append("the compiled schema check finds the document %s, jsonschema %s"
                      % ("valid" if valid else "invalid", "invalid" if errors else "valid"))
    return errors
