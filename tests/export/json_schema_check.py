"""Validates a JSON document of scan-report against doc/scan-report.schema.json.

Shared by the Python tests that read the tool's JSON documents, so every
document they check is also checked against the published schema. Needs
Debian's python3-jsonschema, seen by /usr/bin/python3 (scripts/install-deps.sh
installs it); without it the tests fail rather than skip.
"""
import json
import os

import jsonschema

_SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "doc",
                            "scan-report.schema.json")
_validator = None


def schema_errors(document):
    """The schema's complaints about `document` (parsed), as texts; empty when valid."""
    global _validator
    if _validator is None:
        with open(_SCHEMA_PATH, encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        _validator = jsonschema.Draft202012Validator(schema)
    return ["%s: %s" % ("/".join(str(p) for p in e.absolute_path) or "(document)", e.message)
            for e in _validator.iter_errors(document)][:10]
