#!/usr/bin/env python3
"""Writes a realistic scanner device database of N devices, deterministic from a seed.

About 900 bytes a device; about 30% of the records share a system name with 1 to 4
others; 60% carry SNMP data (nested objects, arrays, numbers); 1 to 6 interfaces;
several vendors, device types and subnets; sessions, statistics and a configuration.

usage: generate_db.py N OUTPUT [--seed S]
"""
import argparse
import json
import random

VENDORS = ["Northwind Networks", "Bastion Labs", "Skylark Wireless", "Corvid Systems",
           "Pelican Computing", "Orchard Devices", "Inkwell Imaging", "Voltaic Power",
           "Tessera Systems", "unknown", ""]
TYPES = ["router", "switch", "firewall", "access_point", "wireless", "server", "workstation",
         "laptop", "printer", "ups", "pdu", "kvm", "monitor", "camera", "unknown", ""]
METHODS = ["snmp", "port_scan", "ping_sweep", "arp"]


def timestamp(rng, year_from=2023):
    return "%04d-%02d-%02dT%02d:%02d:%02dZ" % (
        rng.randint(year_from, 2024), rng.randint(1, 12), rng.randint(1, 28),
        rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))


def device(rng, index, name, subnets):
    a, b = subnets[rng.randrange(len(subnets))]
    ip = "10.%d.%d.%d" % (a, b, rng.randint(1, 254))
    vendor = rng.choice(VENDORS)
    dtype = rng.choice(TYPES)
    n_if = rng.randint(1, 6)
    all_ips = [ip] + ["10.%d.%d.%d" % (a, (b + k) % 256, rng.randint(1, 254)) for k in range(1, rng.randint(1, 3))]
    macs = ["%02x:%02x:%02x:%02x:%02x:%02x" % tuple(rng.randrange(256) for _ in range(6))
            for _ in range(rng.randint(1, 2))]
    interfaces = {}
    for k in range(n_if):
        key = "eth%d" % k
        interface = {"name": key, "ip_address": all_ips[k] if k < len(all_ips) else "",
                     "status": rng.choice(["up", "up", "down"])}
        if rng.random() < 0.5:
            interface["type"] = "ethernet"
        interfaces[key] = interface
    d = {
        "id": "dev-%07d" % index,
        "primary_ip": ip,
        "all_ips": all_ips,
        "mac_addresses": macs,
        "interfaces": interfaces,
        "vendor": vendor,
        "device_type": dtype,
    }
    if rng.random() < 0.7:
        d["model"] = "M-%d" % rng.randint(100, 9999)
        d["serial_number"] = "SN%08d" % rng.randrange(10 ** 8)
    snmp = {}
    if rng.random() < 0.6:
        descr = "%s %s, firmware %d.%d.%d" % (vendor or "Generic", dtype or "device",
                                              rng.randint(1, 9), rng.randint(0, 20), rng.randint(0, 99))
        d["sys_descr"] = descr
        snmp[ip] = {"sys_descr": descr, "sys_uptime": rng.randint(0, 10 ** 9),
                    "sys_object_id": "1.3.6.1.4.1.%d.%d" % (rng.randint(1000, 60000), rng.randint(1, 99)),
                    "if_count": n_if, "load": [round(rng.random(), 2) for _ in range(3)],
                    "sensors": {"temp_c": round(rng.uniform(20, 70), 1), "fan_ok": rng.random() < 0.9}}
    if name:
        d["sys_name"] = name
    first = timestamp(rng, 2023)
    d["first_seen"] = first
    d["last_seen"] = timestamp(rng, 2024)
    d["scan_count"] = rng.randint(1, 500)
    d["last_scan_id"] = "scan-%05d" % rng.randint(1, 99999)
    d["identity_method"] = rng.choice(["mac", "snmp_sysname", "none"])
    d["identity_confidence"] = rng.randint(0, 100)
    d["snmp_data_by_ip"] = snmp
    d["confidence_score"] = rng.randint(0, 100)
    d["detection_method"] = rng.choice(METHODS)
    return d


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("count", type=int)
    parser.add_argument("output")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    subnets = [(rng.randint(0, 255), rng.randint(0, 255)) for _ in range(max(4, args.count // 40))]

    with open(args.output, "w", encoding="utf-8") as out:
        out.write('{\n  "version": "2.1",\n  "last_updated": "2024-06-03T14:05:40Z",\n')
        out.write('  "total_devices": %d,\n  "devices": {\n' % args.count)
        index = 0
        while index < args.count:
            # About 30% of records share a name with 1 to 4 others.
            if rng.random() < 0.1:
                group = min(rng.randint(2, 5), args.count - index)
                name = "host-%07d" % index
            else:
                group = 1
                name = "host-%07d" % index if rng.random() < 0.8 else ""
            for _ in range(group):
                d = device(rng, index, name, subnets)
                sep = ",\n" if index else ""
                out.write('%s    "%s": %s' % (sep, d["id"], json.dumps(d, separators=(",", ":"))))
                index += 1
        out.write("\n  },\n")
        sessions = [{"id": "scan-%05d" % k, "timestamp": timestamp(rng), "target_ip": "10.0.0.0/8",
                     "scan_type": "full", "devices_found": rng.randint(0, 1000), "new_devices": rng.randint(0, 50),
                     "duration": "%dm%ds" % (rng.randint(0, 90), rng.randint(0, 59))} for k in range(20)]
        out.write('  "sessions": %s,\n' % json.dumps(sessions))
        out.write('  "statistics": {"total_devices": %d, "total_sessions": 20, "avg_confidence": 61.5, '
                  '"vendor_breakdown": {"Corvid Systems": 10}, "error_stats": {"snmp_timeout": 3}},\n' % args.count)
        out.write('  "config": {"max_sessions": 100, "max_devices": 2000000, "auto_cleanup": true, '
                  '"cleanup_interval": 30, "backup_enabled": true, "backup_count": 5, "compress_backups": true}\n}\n')


if __name__ == "__main__":
    main()
