#!/usr/bin/env python3
"""Writes the descriptor tables of the SOAP service units as C++ data.

Input: the Markdown text that documents the services (one section per service, with
the port type's operation table, the remotable-type tables and the registration
prose). Output: one <Unit>Tables.cpp per unit in this folder, committed with the code.

    python3 generate_tables.py SERVICES.md

What the tables hold comes from the text; what the text states as a rule for a whole
unit (namespace, SOAP action, the return-name flags, the address setting) is written
once per unit in UNITS below. Run it again after the text changes and commit the result.
"""
import os
import re
import sys

import invoice_model_unit

NET_NS = "http://tempuri.org/"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
WSU = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
WSA = "http://www.w3.org/2005/08/addressing"
NS_WORDS = {"wsse": WSSE, "wsu": WSU, "wsa": WSA}

SCALARS = {
    "string": "String", "integer": "Int", "int64": "Long", "double": "Double", "boolean": "Boolean",
    "txsdatetime": "DateTime", "txsdate": "Date", "txsdecimal": "Decimal", "txmldata": "XmlData",
    "tbytedynarray": "Base64", "guid": "Guid", "8-bit text": "String", "unicode text": "String",
}

UNITS = [
    {
        "unit": "DorsaServis",
        "title": "Central web service client",
        "port": "DorsaServisSoap",
        "ns": NET_NS,
        "action": NET_NS + "%operationName%",
        # Boolean and Integer results carry no flags, all others are optional.
        "result_flags": lambda kind: "0" if kind in ("Boolean", "Int") else "mfOptional",
        "address": ("WebServis", "Merkez Servis Adresi", "", "/DorsaWs/DorsaServis.asmx", "?WSDL", "DorsaServis",
                    "DorsaServisSoap"),
    },
    {
        "unit": "Service1",
        "title": "SMS web-service interface",
        "port": "Service1Soap",
        "ns": NET_NS,
        "action": NET_NS + "%operationName%",
        "result_flags": lambda kind: "mfOptional",
        "address": ("CRMSMS", "ttmesaj Servis Adresi", "", "/service1.asmx", "?wsdl", "Service1", "Service1Soap"),
    },
    {
        "unit": "EntUyumSoft",
        "title": "WS-Security and addressing headers",
        "headers_table": True,
        # Bases that exist only in code: they are not registered.
        "code_bases": [
            ("TDozSOAPHeader", None, "Header", []),
            ("TSOAPHeaderChild", "TDozSOAPHeader", "Header",
             [{"prop": "Value", "kind": "String", "flags": ["mfText"]}]),
        ],
        # The date-time classes: written as the text of a date-time value.
        "datetime_classes": {"Created", "Expires"},
        "simple_types": [
            {"className": "Nonce", "xml": "Nonce", "ns": WSSE, "category": "Alias", "itemKind": "String"},
            {"className": "tTimestampFault", "xml": "tTimestampFault", "ns": WSU, "category": "Enum",
             "enum": [("wsu_MessageExpired", "wsu:MessageExpired")]},
            {"className": "Id", "xml": "Id", "ns": WSU, "category": "Alias", "itemKind": "String"},
        ],
        # Identifier attributes go out as wsu:Id, the form the security standard defines.
        "id_ns": WSU,
    },
    {
        "unit": "WSDLUyumSoft",
        "invoice_model": True,
        "sections": {"service": "UyumSoft integrator data types", "invoice": "UyumSoft UBL-TR invoice model",
                     "basic": "UyumSoft UBL data types and basic components",
                     "registration": "UyumSoft integrator port type and type registration"},
        # The rows of the namespace count table, and a short name for each.
        "ns_rows": [("cbc", "CommonBasicComponents-2"), ("cac", "CommonAggregateComponents-2"),
                    ("svc", "the service namespace"), ("ds", "XML Signature"), ("udt", "UnqualifiedDataTypes-2"),
                    ("ext", "CommonExtensionComponents-2"), ("core", "CoreComponentTypeSchemaModule"),
                    ("inv", "Invoice-2"), ("sbc", "SignatureBasicComponents-2"), ("earsiv", "e-archive")],
        # Hosts of the namespaces that the text gives by their path only; they must equal the
        # integrator's service description: the .NET default, the W3C's, the e-archive report's.
        "hosts": {"svc": "http://tempuri.org", "ds": "http://www.w3.org", "earsiv": "http://earsiv.efatura.gov.tr"},
        # The invoice that keeps the XML text of its element as it was received.
        "raw_xml_members": [("UyumInv", "OzgunXML")],
    },
]


def section(text, title):
    m = re.search(r"^# [^\n]*: " + re.escape(title) + r"\n(.*?)(?=^# )", text, re.S | re.M)
    if not m:
        sys.exit("no section titled %r" % title)
    return m.group(1)


def table_after(body, header_regex):
    """The rows of the first Markdown table whose header line matches."""
    lines = body.split("\n")
    for i, line in enumerate(lines):
        if re.match(header_regex, line):
            rows = []
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                cells = [c.strip() for c in row.strip().strip("|").split("|")]
                rows.append(cells)
            return rows
    sys.exit("no table %r" % header_regex)


def split_top(text):
    """Splits at commas outside parentheses."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def unquote(s):
    """The name in a cell: "`ArrayOfString_` (strings)" gives ArrayOfString_."""
    m = re.match(r"\s*`?([^`\s]+)`?", s)
    return m.group(1) if m else s.strip()


def kind_of(type_name, classes, arrays):
    key = type_name.lower()
    if key in SCALARS:
        return SCALARS[key], None
    if type_name in arrays:
        return "Array", type_name
    if type_name in classes:
        return "Class", type_name
    sys.exit("unknown type %r" % type_name)


def ext_name(name):
    return name[:-1] if name.endswith("_") else None


def parse_member(text, classes, arrays):
    m = re.match(r"`([^`]+)`\s*(`[^`]+`|[A-Za-z0-9-]+)?\s*(opt)?\s*(\((.*)\))?\s*(:.*)?$", text)
    if not m:
        sys.exit("member %r not understood" % text)
    prop = m.group(1)
    type_name = unquote(m.group(2) or "string")
    kind, ref = kind_of(type_name, classes, arrays)
    note = m.group(5) or ""
    flags = []
    if m.group(3):
        flags.append("mfOptional")
    if "reference" in note:
        flags.append("mfReference")
    xml = re.search(r'(?:XML name|element) "([^"]+)"', note)
    items = re.search(r'items "([^"]+)"', note)
    return {"prop": prop, "xml": xml.group(1) if xml else ext_name(prop), "kind": kind, "typeRef": ref,
            "flags": flags, "itemName": items.group(1) if items else None}


def parse_param(text, classes, arrays):
    m = re.match(r"`([^`]+)`\s*:?\s*(`[^`]+`|\w+)?$", text.strip())
    if not m:
        sys.exit("parameter %r not understood" % text)
    kind, ref = kind_of(unquote(m.group(2) or "string"), classes, arrays)
    return {"name": m.group(1), "ext": ext_name(m.group(1)), "kind": kind, "typeRef": ref}


def net_unit(cfg, body):
    classes_rows = table_after(body, r"\| class \| members in order")
    classes = [unquote(r[0]) for r in classes_rows]
    ops_rows = table_after(body, r"\| operation \| parameters \| result")
    # Types whose members the text does not list: "`Name` (3 members), `Other` (6), ...".
    opaque = []
    m = re.search(r"The types of the other products' operations are (.*?)\.\n", body)
    if m:
        opaque = re.findall(r"`(\w+)` \((\d+)", m.group(1))
    all_classes = classes + [name for name, _ in opaque]
    # Arrays: the result types named ArrayOf... and those listed after "Arrays:".
    arrays = {}
    for r in ops_rows:
        t = unquote(r[2])
        if t.startswith("ArrayOf"):
            arrays[t] = t[len("ArrayOf"):]
    m = re.search(r"^Arrays: (.*)$", body, re.M)
    if m:
        for name in re.findall(r"`(ArrayOf\w+)`", m.group(1)):
            arrays[name] = name[len("ArrayOf"):]
    for name, item in list(arrays.items()):
        if item == "String_":
            arrays[name] = None   # a list of strings
        elif item not in all_classes:
            sys.exit("array %s of unknown class" % name)

    types = []
    for r in classes_rows:
        name = unquote(r[0])
        members = [parse_member(s, all_classes, arrays) for s in split_top(r[1])]
        types.append({"className": name, "xml": name, "ns": cfg["ns"], "category": "Class", "members": members})
    for name, count in opaque:
        types.append({"className": name, "xml": name, "ns": cfg["ns"], "category": "Class", "members": [],
                      "opaque": True, "comment": "%s members, not described" % count})
    for name, item in arrays.items():
        t = {"className": name, "xml": name, "ns": cfg["ns"], "category": "Array"}
        if item is None:
            t["itemKind"] = "String"
        else:
            t["itemKind"] = "Class"
            t["itemType"] = item
        types.append(t)

    ops = []
    for r in ops_rows:
        name = unquote(r[0])
        params = [] if r[1] in ("none", "") else [parse_param(p, all_classes, arrays) for p in split_top(r[1])]
        result = unquote(r[2])
        op = {"name": name, "params": params}
        if result != "none":
            kind, ref = kind_of(result, all_classes, arrays)
            op["resultKind"] = kind
            op["resultType"] = ref
            op["returnName"] = name + "Result"
            op["returnFlags"] = cfg["result_flags"](kind)
            if kind == "Array":
                op["itemName"] = arrays[ref] or "string"
        ops.append(op)
    return types, ops


def header_unit(cfg, body):
    rows = table_after(body, r"\| Class \(base\) \| Registered as")
    types = []
    for name, base, cat, members in cfg["code_bases"]:
        types.append({"className": name, "xml": None, "ns": None, "base": base, "category": cat,
                      "members": [dict(m, xml=None, typeRef=None, itemName=None) for m in members],
                      "registered": False})
    cur = None
    class_rows = []
    for r in rows:
        if r[0]:
            m = re.match(r"`(\w+)` \(`(\w+)`\)", r[0])
            reg = re.match(r'"(\w+)" in (\w+)', r[1])
            cur = {"className": m.group(1), "base": m.group(2), "xml": reg.group(1), "ns": NS_WORDS[reg.group(2)],
                   "members": []}
            class_rows.append(cur)
        if r[2].startswith("("):
            continue   # an inherited member, listed for reading only
        cur["members"].append((unquote(r[2]), r[3], r[4]))
    names = {c["className"] for c in class_rows}
    header_bases = {b[0] for b in cfg["code_bases"]}
    for c in class_rows:
        members = []
        for prop, type_text, form in c["members"]:
            flags, presence, xml, ns, ref = [], None, ext_name(prop), None, None
            type_name = unquote(type_text)
            if type_text == "identifier type":
                kind, ref = "String", "Id"
                ns = cfg["id_ns"]
            elif type_name in cfg["datetime_classes"]:
                kind, ref = "DateTime", type_name
            elif type_name in names:
                kind, ref = "Class", type_name
            elif type_name == "Nonce":
                kind, ref = "String", "Nonce"
            else:
                kind = SCALARS[type_text.lower()]
            if form.startswith("attribute"):
                flags.append("mfAttribute")
                m = re.match(r'attribute "(\w+)"', form)
                if m:
                    xml = m.group(1)
            elif form.startswith("text content"):
                flags.append("mfText")
            if "reference" in form:
                flags.append("mfReference")
            if "optional" in form:
                flags.append("mfOptional")
                # Optional without a specified flag: an assigned value is written.
                if "specified flag" not in form:
                    presence = "IfNonNull"
            members.append({"prop": prop, "xml": xml, "kind": kind, "typeRef": ref, "flags": flags, "ns": ns,
                            "itemName": None, "presence": presence})
        base = c["base"]
        category = "Header" if base in header_bases else "Class"
        types.append({"className": c["className"], "xml": c["xml"], "ns": c["ns"],
                      "base": None if base == "TRemotable" else base, "category": category, "members": members})
    for dt in sorted(cfg["datetime_classes"]):
        m = re.search(r"`%s` and `(\w+)` derive from it.*?registered as \"(\w+)\" and \"(\w+)\" in (\w+)" % "Created",
                      body, re.S)
        ns = NS_WORDS[m.group(4)] if m else WSU
        types.append({"className": dt, "xml": dt, "ns": ns, "base": "TXSDateTimeWSE", "category": "Class",
                      "members": []})
    types.extend(cfg["simple_types"])
    # Registration order of the text, simple types last; classes not named there keep their place.
    order = re.search(r"Registration at start-up, in this order.*?: (.*?)\n", body)
    ranking = re.findall(r"`(\w+)`", order.group(1)) if order else []
    rank = {name: i for i, name in enumerate(ranking)}
    types.sort(key=lambda t: (t.get("registered", True), rank.get(t["className"], len(rank))))
    return types, []


def c_str(s):
    if s is None:
        return "nullptr"
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def ident(s):
    return re.sub(r"[^A-Za-z0-9_]", lambda m: "_%X" % ord(m.group(0)), s)


def flags_expr(flags):
    return " | ".join(flags) if flags else "0"


def kind_expr(kind):
    return "Kind::" + kind


def presence_expr(presence):
    return "Presence::" + presence


# (C++ field, key, writer): a field is written when its key holds a value.
MEMBER_FIELDS = [("prop", "prop", c_str), ("xmlName", "xml", c_str), ("kind", "kind", kind_expr),
                 ("typeRef", "typeRef", c_str), ("flags", "flags", flags_expr), ("ns", "ns", c_str),
                 ("itemName", "itemName", c_str), ("presence", "presence", presence_expr)]
PARAM_FIELDS = [("name", "name", c_str), ("extName", "ext", c_str), ("kind", "kind", kind_expr),
                ("typeRef", "typeRef", c_str), ("ns", "ns", c_str), ("itemName", "itemName", c_str)]


def designated(values, fields):
    return ", ".join(".%s = %s" % (field, write(values[key])) for field, key, write in fields if values.get(key))


def emit(cfg, types, ops):
    unit = cfg["unit"]
    out = ["// Generated by generate_tables.py from the service description; do not edit.",
           '#include "SoapUnits.h"', "", "namespace soap {", "namespace {", ""]
    for t in types:
        if not t.get("members"):
            continue
        out.append("constexpr MemberDesc kM_%s[] = {" % ident(t["className"]))
        for m in t["members"]:
            out.append("    {%s}," % designated(m, MEMBER_FIELDS))
        out.append("};")
    for t in types:
        if t.get("enum"):
            out.append("constexpr EnumValueDesc kE_%s[] = {%s};" % (
                ident(t["className"]), ", ".join("{%s, %s}" % (c_str(a), c_str(b)) for a, b in t["enum"])))
    out.append("")
    out.append("constexpr TypeDesc kTypes[] = {")
    for t in types:
        fields = [".className = %s" % c_str(t["className"]), ".xmlName = %s" % c_str(t.get("xml")),
                  ".ns = %s" % c_str(t.get("ns"))]
        if t.get("base"):
            fields.append(".base = %s" % c_str(t["base"]))
        fields.append(".category = Category::%s" % t["category"])
        if t.get("members"):
            fields.append(".members = kM_%s" % ident(t["className"]))
        if t.get("itemKind"):
            fields.append(".itemKind = Kind::%s" % t["itemKind"])
        if t.get("itemType"):
            fields.append(".itemType = %s" % c_str(t["itemType"]))
        if t.get("enum"):
            fields.append(".enumValues = kE_%s" % ident(t["className"]))
        if t.get("registered") is False:
            fields.append(".registered = false")
        if t.get("opaque"):
            fields.append(".opaque = true")
        comment = ("  // " + t["comment"]) if t.get("comment") else ""
        out.append("    {%s},%s" % (", ".join(fields), comment))
    out.append("};")
    if ops:
        out.append("")
        # Operations with the same parameters share one list, named after the first.
        param_lists = {}
        for op in ops:
            if not op["params"]:
                continue
            rows = []
            for p in op["params"]:
                rows.append("    {%s}," % designated(p, PARAM_FIELDS))
            key = "\n".join(rows)
            if key not in param_lists:
                param_lists[key] = "kP_%s" % ident(op["name"])
                out.append("constexpr ParamDesc %s[] = {" % param_lists[key])
                out.extend(rows)
                out.append("};")
            op["paramList"] = param_lists[key]
        out.append("")
        out.append("constexpr OpDesc kOps[] = {")
        for op in ops:
            fields = [".name = %s" % c_str(op["name"])]
            if op["params"]:
                fields.append(".params = %s" % op["paramList"])
            if op.get("resultKind"):
                fields.append(".resultKind = Kind::%s" % op["resultKind"])
                if op.get("resultType"):
                    fields.append(".resultType = %s" % c_str(op["resultType"]))
                fields.append(".returnName = %s" % c_str(op["returnName"]))
                fields.append(".returnFlags = %s" % op["returnFlags"])
                if op.get("itemName"):
                    fields.append(".resultItemName = %s" % c_str(op["itemName"]))
            out.append("    {%s}," % ", ".join(fields))
        out.append("};")
        out.append("")
        out.append("constexpr PortDesc kPorts[] = {{")
        out.append("    .name = %s," % c_str(cfg["port"]))
        out.append("    .ns = %s," % c_str(cfg["ns"]))
        out.append('    .encoding = "utf-8",')
        out.append("    .actionTemplate = %s," % c_str(cfg["action"]))
        out.append("    .invokeOptions = ioDocument,")
        out.append("    .ops = kOps,")
        a = cfg.get("address")   # a port that no client of the program calls has none
        if a:
            out.append("    .address = {.section = %s, .key = %s, .defaultValue = %s, .path = %s, .wsdlSuffix = %s," %
                       tuple(c_str(x) for x in a[:5]))
            out.append("                .serviceName = %s, .portName = %s}," % (c_str(a[5]), c_str(a[6])))
        out.append("}};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    ports = ", .ports = kPorts" if ops else ""
    out.append("extern const UnitDesc k%sUnit{.name = %s, .types = kTypes%s};" % (unit, c_str(unit), ports))
    out.append("")
    out.append("} // namespace soap")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    text = open(sys.argv[1], encoding="utf-8").read() + "\n# end\n"
    here = os.path.dirname(os.path.abspath(__file__))
    for cfg in UNITS:
        if cfg.get("invoice_model"):
            types, ops = invoice_model_unit.build(cfg, text, section)
        else:
            body = section(text, cfg["title"])
            types, ops = header_unit(cfg, body) if cfg.get("headers_table") else net_unit(cfg, body)
        path = os.path.join(here, "%sTables.cpp" % cfg["unit"])
        with open(path, "w", encoding="utf-8") as f:
            f.write(emit(cfg, types, ops))
        print("%s: %d types, %d operations" % (path, len(types), len(ops)))


if __name__ == "__main__":
    main()
