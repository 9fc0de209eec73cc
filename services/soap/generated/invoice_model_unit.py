"""Reads the unit of the e-invoice integrator whose messages carry UBL-TR invoices.

The text describes that unit in several ways at once: tables of classes and members,
lists of names grouped by base class, and sentences that give one rule for many names.
Each is read here into the type and operation records that generate_tables.py writes
out. The text also states how many classes, arrays and names each list and namespace
holds; those figures are checked, so a list that was misread stops the run instead of
producing a unit with a type missing.
"""
import re
import sys

# Kinds of the values in the text's type columns; "Byte" (xs:unsignedByte) is a small
# number that the int kind writes and reads as it stands.
KINDS = {
    "string": "String", "integer": "Int", "int64": "Long", "boolean": "Boolean", "byte": "Int",
    "txsdatetime": "DateTime", "txsdate": "Date", "txstime": "Time", "txsdecimal": "Decimal",
    "tbytedynarray": "Base64", "txmldata": "XmlData",
}

FLAG_WORDS = {"attribute": "mfAttribute", "optional": "mfOptional", "unbounded": "mfUnbounded",
              "nillable": "mfNillable", "text flag": "mfText", "reference": "mfReference",
              "a reference": "mfReference"}


def fail(message):
    sys.exit("invoice model: " + message)


def find(pattern, text, what):
    m = re.search(pattern, text, re.S | re.M)
    if not m:
        fail("no " + what)
    return m


def names(text):
    return re.findall(r"`([^`]+)`", text)


def tables(body, header_regex):
    """The rows of every Markdown table whose header line matches."""
    found, lines = [], body.split("\n")
    for i, line in enumerate(lines):
        if re.match(header_regex, line):
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                found.append([c.strip() for c in row.strip().strip("|").split("|")])
    if not found:
        fail("no table " + header_regex)
    return found


def split_items(text):
    """Splits a list at commas, semicolons and a final "and" outside parentheses."""
    parts, depth, cur, i = [], 0, "", 0
    while i < len(text):
        ch = text[i]
        depth += ch == "("
        depth -= ch == ")"
        if depth == 0 and ch in ",;":
            parts.append(cur)
            cur = ""
        elif depth == 0 and text.startswith(" and ", i):
            parts.append(cur)
            cur = ""
            i += 4
        else:
            cur += ch
        i += 1
    parts.append(cur)
    return [p.strip() for p in parts if p.strip()]


def kind_word(word):
    return KINDS.get(word.strip("`").lower())


class Model:
    def __init__(self, ns):
        self.ns = ns              # short name -> namespace URI
        self.types = {}           # class name -> record, in the order read
        self.pending = []         # members and parameters whose kind waits for every type

    def add(self, name, ns_key, base=None, category="Class", **fields):
        if name in self.types:
            fail("class %s read twice" % name)
        t = {"className": name, "xml": name, "ns": self.ns[ns_key], "nsKey": ns_key,
             "base": None if base in (None, "TRemotable") else base, "category": category, "members": []}
        t.update(fields)
        self.types[name] = t
        return t

    def array(self, name, ns_key, item):
        """An array type of class or scalar items, declared once."""
        t = self.types.get(name)
        if t:
            if t["category"] != "Array" or t.get("item") != item:
                fail("array %s read with two item types" % name)
            return t
        t = self.add(name, ns_key, category="Array", item=item)
        kind = kind_word(item)
        if kind:
            t["itemKind"] = kind
        else:
            t["itemKind"], t["itemType"] = "Class", item
        return t

    def member(self, owner, prop, kind=None, ref=None, flags=(), ns=None):
        m = {"prop": prop, "xml": prop[:-1] if prop.endswith("_") else None, "kind": kind, "typeRef": ref,
             "flags": list(flags), "ns": ns, "itemName": None}
        self.types[owner]["members"].append(m)
        if kind is None:
            self.pending.append(m)
        return m

    def resolve(self):
        """Gives members and parameters that name a type the kind of that type."""
        for m in self.pending:
            t = self.types.get(m["typeRef"])
            if not t:
                fail("unknown type %s" % m["typeRef"])
            m["kind"] = {"Class": "Class", "Enum": "Enum", "Array": "Array"}[t["category"]]


# --- Prose lists of members: "`A`, `B` (string attributes; `B` written "b"), `C` (`Cls`)" ---------

def describe(desc):
    """What the bracket after one or more member names says about them."""
    d = {"flags": [], "kind": None, "ref": None, "array": None, "xml": {}, "base": None}
    for part in split_items(desc):
        m = re.match(r'(?:`(\w+)` )?written "(\w+)"', part)
        if m:
            d["xml"][m.group(1)] = m.group(2)
            continue
        m = re.match(r"(unbounded )?arrays? of (`\w+`|string)( without the unbounded flag)?$", part)
        if m:
            d["kind"], d["ref"] = "Array", m.group(2).strip("`")
            if m.group(1):
                d["flags"].append("mfUnbounded")
            continue
        m = re.match(r"array type `(\w+)`$", part)
        if m:
            d["array"] = m.group(1)
            continue
        m = re.match(r"(?:element class, )?(?:derived )?from `(\w+)`$", part)
        if m:
            d["base"] = m.group(1)
            continue
        m = re.match(r"of class `(\w+)`$", part)
        if m:
            d["ref"] = m.group(1)
            continue
        if part == "array":
            d["kind"] = "Array"
            continue
        if part in FLAG_WORDS:
            d["flags"].append(FLAG_WORDS[part])
            continue
        m = re.match(r"(?:an? )?(string|Integer|Boolean|Int64|`\w+`)( attributes?)?$", part)
        if m:
            kind = kind_word(m.group(1))
            if kind:
                d["kind"] = kind
            else:
                d["ref"] = m.group(1).strip("`")
            if m.group(2):
                d["flags"].append("mfAttribute")
            continue
        if re.match(r'items "\w+"$|spelled so|element class$', part):
            continue   # item names come with the member names of the registration
        fail("member description %r not understood" % part)
    return d


def prose_groups(text):
    """[(names, description)] of a prose member list; names without a bracket share the next one."""
    groups, waiting = [], []
    for item in split_items(text):
        m = re.match(r"`(\w+)`(?: \((.*)\))?$", item)
        if not m:
            fail("list item %r not understood" % item)
        waiting.append(m.group(1))
        if m.group(2) is not None:
            groups.append((waiting, describe(m.group(2))))
            waiting = []
    if waiting:
        groups.append((waiting, describe("")))
    return groups


def add_prose_members(model, owner, text, extra_flags=()):
    for props, d in prose_groups(text):
        for prop in props:
            flags = d["flags"] + [f for f in extra_flags if f not in d["flags"]]
            m = model.member(owner, prop, d["kind"], d["ref"], flags)
            if prop in d["xml"] or None in d["xml"]:
                m["xml"] = d["xml"].get(prop, d["xml"].get(None))
            if d["kind"] == "Array":
                # The array's own name, or one found later by its items.
                m["arrayItem"], m["typeRef"] = d["ref"], d["array"]
                if d["array"]:
                    model.array(d["array"], model.types[owner]["nsKey"], d["ref"])
            elif d["kind"] is None and d["ref"] is None:
                fail("no type for %s.%s" % (owner, prop))


def resolve_arrays(model, ns_key):
    """Array members whose array type the text leaves to a rule: the array type that a member of the
    same name declares, else the one array of the unit with those items, else Array_Of_ the class."""
    by_name = {}
    for t in model.types.values():
        for m in t["members"]:
            if m.get("arrayItem") and m["typeRef"]:
                by_name.setdefault(m["prop"], m["typeRef"])
    for t in list(model.types.values()):
        for m in t["members"]:
            if not m.get("arrayItem") or m["typeRef"]:
                continue
            item = m["arrayItem"]
            same = [a["className"] for a in model.types.values() if a["category"] == "Array" and a.get("item") == item]
            if m["prop"] in by_name:
                m["typeRef"] = by_name[m["prop"]]
            elif len(same) == 1:
                m["typeRef"] = same[0]
            elif item in model.types and not same:
                m["typeRef"] = model.array("Array_Of_" + item, ns_key, item)["className"]
            else:
                fail("no array type for %s.%s" % (t["className"], m["prop"]))


# --- Data types and basic components --------------------------------------------------------

def read_basic(model, body):
    for cls, text_type, attrs in tables(body, r"\| Class \| `Text` type \| Attributes"):
        name = names(cls)[0]
        model.add(name, "core")
        model.member(name, "Text", kind_word(text_type), flags=["mfText"])
        for attr in names(attrs):
            model.member(name, attr, "String", flags=["mfAttribute", "mfOptional"])
    m = find(r"Sixteen derive from a core component type and add nothing: (.*?)\. Three", body, "unqualified types")
    derived = 0
    for props, d in prose_groups(m.group(1)):
        for name in props:
            model.add(name, "udt", base=d["base"])
            derived += 1
    if derived != 16:
        fail("%d unqualified types derive from core types, not 16" % derived)
    m = find(r"Three derive from `TRemotable` and hold only a property `Text`[^:]*: (.*?)\.\n", body, "value types")
    for item in split_items(m.group(1)):
        v = re.match(r"`(\w+)` \((?:an? )?`?(\w+)`?", item)
        model.add(v.group(1), "udt")
        model.member(v.group(1), "Text", kind_word(v.group(2)), flags=["mfText"])

    total = 0
    for base, count, listed in re.findall(r"^- from `(\w+)` \((\d+)\): (.*)\.$", body, re.M):
        group = names(listed)
        if len(group) != int(count):
            fail("%d basic types from %s, not %s" % (len(group), base, count))
        for name in group:
            model.add(name, "cbc", base=base)
        total += len(group)
    stated = int(find(r"Basic type classes \((\d+)\)", body, "basic type count").group(1))
    if total != stated:
        fail("%d basic type classes, not %d" % (total, stated))

    m = find(r"Basic element classes \((\d+)\): (.*?)\.\n", body, "basic element list")
    elements = names(m.group(2))
    if len(elements) != int(m.group(1)):
        fail("%d basic element classes, not %s" % (len(elements), m.group(1)))
    digits = dict(re.findall(r"`(\w+)` \(`(\w+)`\)",
                             find(r"The basic element classes whose type class carries a digit are (.*?);",
                                  body, "digit renamings").group(1)))
    for name in elements:
        base = digits.get(name, name + "Type")
        if model.types.get(base, {}).get("nsKey") != "cbc":
            fail("element %s: no basic type %s" % (name, base))
        model.add(name, "cbc", base=base)
    m = find(r"Array types of basic elements, each named `Array_Of_` followed by the element class: (.*?)\.\n",
             body, "basic arrays")
    for name in names(m.group(1)):
        model.array(name, "cbc", name[len("Array_Of_"):])
    return set(elements)


# --- The invoice model ----------------------------------------------------------------------

def read_invoice(model, body, elements):
    aggregates = re.findall(r"^- `(\w+)` \((\d+)\): (.*)\.$", body, re.M)
    agg_names = {name for name, _, _ in aggregates}
    stated = int(find(r"Aggregate type classes \((\d+)\)", body, "aggregate count").group(1))
    if len(aggregates) != stated:
        fail("%d aggregate types, not %d" % (len(aggregates), stated))
    for name, _, _ in aggregates:
        model.add(name, "cac")
    m = find(r"The (\d+) aggregate element classes [^:]*: (.*?)\.\n", body, "aggregate elements")
    agg_elements = re.findall(r"`(\w+)` \(`(\w+)`\)", m.group(2))
    if len(agg_elements) != int(m.group(1)):
        fail("%d aggregate element classes, not %s" % (len(agg_elements), m.group(1)))
    for name, base in agg_elements:
        model.add(name, "cac", base=base)
    agg_elements = {name for name, _ in agg_elements}
    renamed = dict((item, name) for name, item in re.findall(r"`(\w+)` \(items `(\w+)`\)", find(
        r"except (.*?) and the XML-Signature arrays", body, "array renamings").group(1)))

    def unbounded_array(item, ns_key):
        return model.array(renamed.get(item, "Array_Of_" + item), ns_key, item)["className"]

    def basic_or_aggregate(owner, prop, cls, unbounded):
        """A child: an element class is a reference written in that element's namespace; an aggregate
        type is a member in the owner's namespace. Every child is optional."""
        flags = ["mfOptional"] + (["mfUnbounded"] if unbounded else [])
        ns_key = "cbc" if cls in elements else "cac"
        ns = None
        if cls in elements or cls in agg_elements:
            flags.append("mfReference")
            ns = model.ns[ns_key]
        if unbounded:
            model.member(owner, prop, "Array", unbounded_array(cls, ns_key), flags, ns)
        else:
            model.member(owner, prop, "Class", cls, flags, ns)

    for name, count, listed in aggregates:
        items = split_items(listed)
        if len(items) != int(count):
            fail("%s has %d members, not %s" % (name, len(items), count))
        for item in items:
            m = re.match(r"`(\w+)`(?: \((unbounded)?(?:, )?(?:`(\w+)`)?\))?$", item)
            if not m:
                fail("member %r of %s not understood" % (item, name))
            prop, unbounded, cls = m.group(1), bool(m.group(2)), m.group(3)
            if cls is None:
                cls = prop   # a basic child: the element class of its name
                if cls not in elements:
                    fail("%s.%s: no basic element %s" % (name, prop, cls))
            elif cls not in agg_names:
                fail("%s.%s: no aggregate type %s" % (name, prop, cls))
            basic_or_aggregate(name, prop, cls, unbounded)

    m = find(r"The invoice, `(\w+)` \(derived from `TRemotable`\), has these properties in order, all optional: "
             r"(.*?); then references, single unless marked unbounded: (.*?)\. Each reference", body, "invoice members")
    invoice = m.group(1)
    model.add(invoice, "inv")
    head = m.group(2).split("; ")
    add_prose_members(model, invoice, head[0], ["mfOptional"])
    ext = find(r"`(\w+)` \(array of `(\w+)` without the unbounded flag, a reference, array type `(\w+)`\)",
               head[1], "invoice extensions")
    model.array(ext.group(3), "ext", ext.group(2))
    model.member(invoice, ext.group(1), "Array", ext.group(3), ["mfOptional", "mfReference"], model.ns["ext"])
    for item in split_items(m.group(3)):
        r = re.match(r"`(\w+)`(?: \((unbounded)(?:, of class `(\w+)`)?\))?$", item)
        if not r:
            fail("invoice member %r not understood" % item)
        prop, cls = r.group(1), r.group(3) or r.group(1)
        if cls not in elements and cls not in agg_elements:
            fail("invoice member %s: no element class %s" % (prop, cls))
        basic_or_aggregate(invoice, prop, cls, bool(r.group(2)))

    # Extension components.
    m = find(r"`(\w+)` \(derived from `TRemotable`\) holds `(\w+)` \(an? `(\w+)`, optional\); "
             r"`(\w+)` \(derived from `TRemotable`\) holds `(\w+)`, one optional reference to the XML-Signature "
             r"element class `(\w+)`", body, "extension classes")
    model.add(m.group(1), "ext")
    model.add(m.group(4), "ext")
    model.member(m.group(1), m.group(2), "Class", m.group(3), ["mfOptional"])
    model.member(m.group(4), m.group(5), "Class", m.group(6), ["mfOptional", "mfReference"], model.ns["ds"])
    for props, d in prose_groups(find(r"simple types add nothing to their base: (.*?)\. Besides", body,
                                      "extension simple types").group(1)):
        for name in props:
            model.add(name, "ext", base=d["base"])
    m = find(r"a second array type of the same items, `(\w+)`", body, "second extension array")
    model.array(m.group(1), "ext", ext.group(2))
    m = find(r"Signature basic components \(1 class\): `(\w+)` \(from `(\w+)`\)", body, "signature basic class")
    model.add(m.group(1), "sbc", base=m.group(2))

    # XML-Signature classes.
    for cls, props in tables(body, r"\| Class \(XML name when different\) \| Properties"):
        c = re.match(r'`(\w+)`(?: \("(\w+)"\))?(?: \((.*)\))?$', cls)
        t = model.add(c.group(1), "ds", base=describe(c.group(3))["base"] if c.group(3) else None)
        if c.group(2):
            t["xml"] = c.group(2)
        if props != "none of its own":
            add_prose_members(model, c.group(1), props, ["mfOptional"])
    # Attributes and text go without the optional flag: only elements are optional there.
    for t in model.types.values():
        if t["nsKey"] == "ds":
            for m in t["members"]:
                if "mfAttribute" in m["flags"] or "mfText" in m["flags"]:
                    m["flags"].remove("mfOptional")
    return invoice


# --- The integrator's own types ---------------------------------------------------------------

def member_type(model, owner, prop, type_text, flags_text):
    flags = []
    for word in (w.strip() for w in flags_text.split(",")):
        if word != "none":
            flags.append(FLAG_WORDS[word])
    a = re.match(r"array of (`(\w+)`|string) \(`(\w+)`\)$", type_text)
    if a:
        model.array(a.group(3), "svc", a.group(2) or "string")
        return model.member(owner, prop, "Array", a.group(3), flags)
    kind = kind_word(type_text)
    if kind:
        return model.member(owner, prop, kind, None, flags)
    return model.member(owner, prop, None, type_text.strip("`"), flags)


def read_service(model, body):
    owner = None
    for cls, prop, type_text, flags_text in tables(body, r"\| Class \(base\) \| Property \| Type \| Member flags"):
        if cls:
            c = re.match(r"`(\w+)` \(`(\w+)`\)", cls)
            owner = c.group(1)
            model.add(owner, "svc", base=c.group(2))
        if prop.startswith("`"):
            member_type(model, owner, prop.strip("`"), type_text, flags_text)

    m = find(r"`(\w+)` \(derived from `TRemotable`\) has (.*?)\. \w+ result classes derive from `\1`", body,
             "result base")
    response = m.group(1)
    model.add(response, "svc")
    add_prose_members(model, response, m.group(2))
    for cls, type_text, flags_text in tables(body, r"\| Result class \| `Value` type"):
        name = cls.strip("`")
        model.add(name, "svc", base=response)
        member_type(model, name, "Value", type_text, flags_text)

    m = find(r"paged results, each derived from `TRemotable`, share one layout: (.*?), whose item class the "
             r"class name gives: (.*?); the other \w+ array types are named `Array_Of_`", body, "paged results")
    for item in split_items(m.group(2)):
        p = re.match(r"`(\w+)` \((?:items )?`(\w+)`(?:, array type `(\w+)`)?\)$", item)
        model.add(p.group(1), "svc")
        add_prose_members(model, p.group(1), m.group(1))
        items = model.types[p.group(1)]["members"][-1]
        items.pop("arrayItem", None)
        items["typeRef"] = model.array(p.group(3) or "Array_Of_" + p.group(2), "svc", p.group(2))["className"]

    m = find(r"Users and aliases\. (.*?) declare no properties", body, "entity bases")
    for name, base in re.findall(r"`(\w+)` \((?:derived )?from `(\w+)`\)", m.group(1)):
        model.add(name, "svc", base=base)
    m = find(r"array types are also taken directly as operation parameters[^:]*: (.*?)\.\n", body,
             "parameter arrays")
    for name, item in re.findall(r"`(\w+)` \(of `?(\w+)`?\)", m.group(1)):
        model.array(name, "svc", item)

    for enum, members, _ in tables(body, r"\| Enumeration \| Members \| Used by"):
        name = enum.strip("`")
        values = names(members)
        if not values:
            count = int(re.match(r"(\d+) members", members).group(1))
            listed = find(r"^`%s`[^:]*, in order: (.*?)\.?\n" % name, body, "members of " + name).group(1)
            for item in split_items(listed):
                r = re.match(r"`_(\d+)` to `_(\d+)`$", item)
                if r:
                    values += ["_%d" % n for n in range(int(r.group(1)), int(r.group(2)) + 1)]
                else:
                    values.append(names(item)[0])
            if len(values) != count:
                fail("%s has %d members, not %d" % (name, len(values), count))
        # Written without a leading or trailing underscore: "_301" as "301", "Automated_" as "Automated".
        model.add(name, "svc", category="Enum", enum=[(v, v.strip("_")) for v in values])


def ns_row_key(cfg, cell):
    return next(key for key, test in cfg["ns_rows"] if re.search(test, cell))


def read_namespaces(body, cfg):
    """The namespace of each short name: quoted in the count table, or a host of cfg and a path."""
    namespaces = {}
    for row in tables(body, r"\| Namespace \| Classes \| Arrays"):
        key = ns_row_key(cfg, row[0])
        quoted = re.match(r'"([^"]+)"', row[0])
        path = re.search(r'path "([^"]+)"', row[0])
        namespaces[key] = quoted.group(1) if quoted else cfg["hosts"][key] + (path.group(1) if path else "")
    return namespaces


def read_registration(model, body, cfg):
    # Namespaces by the types that the count table names, and the counts to check.
    counts = {}
    for row in tables(body, r"\| Namespace \| Classes \| Arrays"):
        key = ns_row_key(cfg, row[0])
        counts[key] = [int(re.match(r"\d+", c).group(0)) for c in row[1:6]]
        for cell in row[1:5]:
            for name in names(cell):
                t = model.types.get(name)
                if t is None:
                    continue
                t["ns"], t["nsKey"] = model.ns[key], key

    # TXMLData aliases.
    m = find(r"are registered as aliases of the unparsed-XML holder `TXMLData`[^:]*: (.*?)\.\n", body, "aliases")
    for item in split_items(m.group(1)):
        r = re.match(r'(?:the alias `(\w+)` with the XML name )?"(\w+)"$', item)
        t = model.add(r.group(1) or r.group(2), "ds", category="Alias", itemKind="XmlData")
        t["xml"] = r.group(2)

    # XML names that differ from the class name.
    for types_cell, xml_cell, ns_cell in tables(body, r"\| Type \| XML name \| Namespace"):
        ns_key = "ds" if "Signature" in ns_cell else ns_cell   # "cbc", "udt", "cac" or "XML Signature"
        for name in names(types_cell):
            t = model.types[name]
            if t["nsKey"] != ns_key:
                fail("%s is not in %s" % (name, ns_cell))
            d = re.match(r'the name without the final "(\d)"', xml_cell)
            if d:
                if not name.endswith(d.group(1)):
                    fail("%s does not end in %s" % (name, d.group(1)))
                t["xml"] = name[:-1]
            else:
                t["xml"] = re.match(r'"(\w+)"', xml_cell).group(1)

    unregistered = find(r"`(\w+)` \([^)]*\) is the one class of the unit that is not registered", body,
                        "unregistered class").group(1)
    t = model.types[unregistered]
    t["registered"], t["xml"] = False, None

    # Array item names.
    for members_cell, attr_cell, _ in tables(body, r"\| Members \| External name attribute \| Count"):
        if not attr_cell.startswith("`ArrayItemName`"):
            continue
        values = [v.strip() for v in attr_cell[len("`ArrayItemName`"):].split(";")]
        groups = members_cell.split(";")
        for i, group in enumerate(groups):
            for ref in names(group):
                owner, prop = ref.split(".")
                m = next((m for m in model.types[owner]["members"] if m["prop"] == prop), None)
                if m is None or m["kind"] != "Array":
                    fail("no array member %s" % ref)
                m["itemName"] = values[i] if len(values) == len(groups) else values[0]
    stated = sum(int(row[2]) for row in tables(body, r"\| Members \| External name attribute \| Count"))
    return counts, stated


def read_port(model, body, cfg):
    cfg["port"] = find(r"^Port type `(\w+)`", body, "port type").group(1)
    cfg["action"] = cfg["ns"] + find(r'`RegisterDefaultSOAPAction`: the service namespace followed by "([^"]+)"',
                                     body, "SOAP action").group(1)
    regs = {}
    for ops_cell, param, reg in tables(body, r"\| Operation \| Parameter \| Registration"):
        for op in names(ops_cell):
            regs[(op, param.strip("`"))] = reg
    ops = []
    for _, name, params_text, result in tables(body, r"\| No\. \| Operation \| Parameters"):
        op = {"name": name.strip("`"), "params": []}
        for p in params_text.split(";"):
            pm = re.match(r"`(\w+)`: (`?\w+`?)$", p.strip())
            param = {"name": pm.group(1), "ext": None}
            kind = kind_word(pm.group(2))
            param["kind"], param["typeRef"] = (kind, None) if kind else (None, pm.group(2).strip("`"))
            if kind is None:
                model.pending.append(param)
            reg = regs.pop((op["name"], param["name"]), "")
            e = re.match(r'external name "(\w+)"', reg)
            if e:
                param["ext"] = e.group(1)
            e = re.match(r'attribute `Namespace` "([^"]+)"', reg)
            if e:
                param["ns"] = e.group(1)
            e = re.match(r"attribute `ArrayItemName` (\w+)", reg)
            if e:
                param["itemName"] = e.group(1)
            op["params"].append(param)
        op["resultKind"], op["resultType"] = "Class", result.strip("`")
        op["returnName"] = op["name"] + "Result"
        op["returnFlags"] = "mfOptional"
        ops.append(op)
    if regs:
        fail("parameter registrations of unknown operations: %s" % sorted(regs))
    stated = int(find(r"port type `\w+` \((\d+) operations\)", body, "operation count").group(1))
    if stated != len(ops):
        fail("%d operations, not %d" % (len(ops), stated))
    return ops


def check_counts(model, counts, stated_names):
    found = {}
    for t in model.types.values():
        if t.get("registered") is False:
            continue
        column = {"Class": 0, "Array": 1, "Enum": 2, "Alias": 3}[t["category"]]
        found.setdefault(t["nsKey"], [0] * 5)[column] += 1
        found[t["nsKey"]][4] += 1
    if found != counts:
        fail("registrations by namespace %s, the text says %s" % (found, counts))
    named = 0
    for t in model.types.values():
        named += sum(1 for m in t["members"] if m["xml"] or m["ns"] or m["itemName"])
        named += sum(1 for ident, xml in t.get("enum", []) if ident != xml)
    if named != stated_names:
        fail("%d member external names, the text says %d" % (named, stated_names))


def build(cfg, text, section):
    """The types and operations of the unit; cfg gains the port's name, namespace and action."""
    registration = section(text, cfg["sections"]["registration"])
    model = Model(read_namespaces(registration, cfg))
    cfg["ns"] = model.ns["svc"]
    elements = read_basic(model, section(text, cfg["sections"]["basic"]))
    read_invoice(model, section(text, cfg["sections"]["invoice"]), elements)
    read_service(model, section(text, cfg["sections"]["service"]))
    counts, stated_names = read_registration(model, registration, cfg)
    ops = read_port(model, registration, cfg)
    resolve_arrays(model, "ds")
    model.resolve()
    for cls, prop in cfg["raw_xml_members"]:
        m = next(m for m in model.types[cls]["members"] if m["prop"] == prop)
        m["flags"].append("mfRawXml")
    check_counts(model, counts, stated_names)
    return list(model.types.values()), ops
