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
MS_TYPES = "http://microsoft.com/wsdl/types/"
XMLMIME = "http://www.w3.org/2005/05/xmlmime"
EFATURA_NS = "http://gib.gov.tr/vedop3/eFatura"
DATA_CONTRACT = "http://schemas.datacontract.org/2004/07/"
PROTEL_MODEL = DATA_CONTRACT + "ProtelEntegrasyonWebService.WCFModel"
PROTEL_SHARED = DATA_CONTRACT + "MODEL_ORTAK"
VERIFONE_ENTITY = DATA_CONTRACT + "Verifone.Messages.VPlatformV2.Entity"
VERIFONE_MESSAGES = DATA_CONTRACT + "Verifone.Messages.VPlatformV2"
VERIFONE_SERVICE = DATA_CONTRACT + "VerFrm.Service.Messages"
# The integrators' own hosts are not published with their services here; placeholders
# under a reserved name stand in until a client of these ports is built.
CYBERSOFT_NS = "http://connector.cybersoft.invalid/"
CYBERSOFT_ARSIV_NS = "http://earsiv.cybersoft.invalid/"
WCF_DEFAULT = "http://tempuri.org/"
XSD_NS = "http://www.w3.org/2001/XMLSchema"
# Registered with a single slash after the scheme: the service's qualified names carry it.
INGBANK_NS = "http:/eservice.ingbank.invalid/eInvoice/"
LINK_NS = "http://efatura.link.invalid/"
IZIBIZ_HOST = "http://izibiz.invalid"
EDOKSIS_NS = "http://efatura.edoksis.invalid"
KS_CONTRACT = DATA_CONTRACT + "KS_eArchive.ProcessingServiceLibrary.Contract"
KS_ONLINE = KS_CONTRACT + ".SendDocumentInfoUbl21TR12.OnlineProcessing"
KS_ENUM = DATA_CONTRACT + "KS_eArchive.Data.DataDB.Enum"
# The member-discount service's namespace is its own address on the customer's network.
TAVRIN_NS = "http://192.168.1.10:83"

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
        "unit": "WSDLEntegrasyon",
        "title": "Tax-authority e-invoice port",
        "contract": True,
        "port": "EFaturaSoap",
        "ns": NET_NS,
        "action": NET_NS + "%operationName%",
        "result_flags": lambda op, kind: "mfOptional",
        "type_ns": {EFATURA_NS: ["getAppRespResponseType", "getAppRespRequestType", "documentType",
                                 "documentReturnType"],
                    XMLMIME: ["base64Binary"]},
        "param_ns": {("BelgeGonder", "documentRequest"): EFATURA_NS, ("sendDocument", "documentRequest"): EFATURA_NS,
                     ("getApplicationResponse", "getAppRespRequest"): EFATURA_NS},
        "result_ns": {"BelgeGonder": EFATURA_NS, "sendDocument": EFATURA_NS, "getApplicationResponse": EFATURA_NS},
        "aliases": [("guid", MS_TYPES)],
    },
    {
        "unit": "ProtelWebService",
        "title": "Hotel property-management interface",
        "contract": True,
        "port": "EuroprotelWebServiceSoap",
        "ns": NET_NS,
        "action": NET_NS + "EuroprotelWebServiceSoap/%operationName%",
        "result_flags": lambda op, kind: "mfOptional" if op in ("HotelDate", "GetTransactionGrpRef")
                                         else "mfOptional | mfNillable",
        "type_ns": {PROTEL_MODEL: ["*"], PROTEL_SHARED: ["spepTransactionParameters2"]},
        "param_ns": {("PostTransaction", "transaction"): PROTEL_SHARED},
        "param_flags": {("InhouseListesiByRoomNo", "RoomNo"): "mfNillable",
                        ("InhouseListesiByGuestName", "GuestName"): "mfNillable",
                        ("PostTransaction", "transaction"): "mfNillable"},
        "result_ns": {"TariheGoreGelirTahakkuk": PROTEL_MODEL, "TariheGoreFaturaListesi": PROTEL_MODEL,
                      "FaturaNoyaGoreFaturaSatirListesi": PROTEL_MODEL, "TariheGoreOdemeListesi": PROTEL_MODEL,
                      "TariheGoreDovizBozumListesi": PROTEL_MODEL, "InhouseListesi": PROTEL_MODEL,
                      "InhouseListesiByRoomNo": PROTEL_MODEL, "InhouseListesiByFolioNo": PROTEL_MODEL,
                      "InhouseListesiByGuestName": PROTEL_MODEL, "PostTransaction": PROTEL_MODEL},
    },
    {
        "unit": "Yazarkasa_VerifoneWS",
        "title": "Payment-terminal interface",
        "contract": True,
        "port": "IRestaurantAutomationService",
        "ns": "RestaurantOtomationService",
        "encoding": "",
        "action": "RestaurantOtomationService/IRestaurantAutomationService/%operationName%",
        "result_flags": lambda op, kind: "mfOptional | mfNillable",
        "type_ns": {VERIFONE_ENTITY: ["InvoiceType", "OrderDetail2", "PaymentDetail2", "CompletedOrderInfo2",
                                      "ProductDetail2", "ArrayOfPaymentDetail", "ArrayOfProductDetail",
                                      "ArrayOfCompletedOrderInfo"],
                    VERIFONE_MESSAGES: ["Validation2", "SetOrderDetailRequest2", "ValidationDictionary2",
                                        "BaseErrorResponse2", "SetOrderDetailResponse2",
                                        "GetCompletedOrderSummaryListResponse2", "ArrayOfValidation",
                                        "ArrayOfValidationDictionary"],
                    VERIFONE_SERVICE: ["Request2"]},
        # All parameters and results are nillable; the request and both results are messages.
        "all_params_nillable": True,
        "param_ns": {("SetOrderDetail", "request"): VERIFONE_MESSAGES},
        "result_ns": {"SetOrderDetail": VERIFONE_MESSAGES, "GetCompletedOrderSummaryList": VERIFONE_MESSAGES},
    },
    {
        "unit": "YemekSepetiWs",
        "title": "Online-order platform and member-discount interfaces",
        "contract": True,
        "before": "Port type `zenkoraSoap`",
        "port": "IntegrationSoap",
        "ns": NET_NS,
        "action": NET_NS + "%operationName%",
        "result_flags": lambda op, kind: "0" if kind == "Boolean" else "mfOptional",
        "headers": [("AuthHeader", "AuthHeader", NET_NS)],
    },
    {
        "unit": "TavrinWs",
        "title": "Online-order platform and member-discount interfaces",
        "contract": True,
        "after": "Port type `zenkoraSoap`",
        "port": "zenkoraSoap",
        "ns": TAVRIN_NS,
        "action": TAVRIN_NS + "/%operationName%",
        "result_flags": lambda op, kind: "mfOptional",
    },
    {
        "unit": "WSDLCyberSoft",
        "title": "CyberSoft e-invoice connector port",
        "cybersoft": True,
        "port": "ConnectorService",
        "ns": CYBERSOFT_NS,
        "encoding": "UTF-8",
        "action": "",
        "invoke": "ioDocument | ioHasNamespace",
        # The two complex types whose element names were taken.
        "type_names": {"gelenBelgeleriAlExt": "gelenBelgeleriAlExt3", "gelenBelgeleriAlExt2": "gelenBelgeleriAlExt22"},
        "faults": ["Exception", "Exception2"],
    },
    {
        "unit": "WSDLCyberSoftArsiv",
        "title": "CyberSoft e-archive port and WS-Security header",
        "cybersoft_arsiv": True,
        "port": "EarsivWebService",
        "ns": CYBERSOFT_ARSIV_NS,
        "encoding": "UTF-8",
        "action": "",
        # No invoke options: the platform's default, RPC with encoded parameters.
        "invoke": "0",
    },
    {
        "unit": "WSDLKocSistem",
        "title": "KocSistem e-invoice and e-archive ports",
        "kocsistem": "ConnectorSoap",
        "port": "ConnectorSoap",
        "ns": EFATURA_NS,
        "action": EFATURA_NS + "/%operationName%",
        "headers": [("UserCredentials", "UserCredentials", EFATURA_NS)],
    },
    {
        "unit": "WSDLKocSistemArsiv",
        "title": "KocSistem e-invoice and e-archive ports",
        "kocsistem": "IProcess",
        "port": "IProcess",
        "ns": WCF_DEFAULT,
        "action": WCF_DEFAULT + "IProcess/%operationName%",
        "type_ns": {"KS_eArchive.ProcessingServiceLibrary.Contract": KS_CONTRACT,
                    "KS_eArchive.ProcessingServiceLibrary.Contract.SendDocumentInfoUbl21TR12.OnlineProcessing": KS_ONLINE,
                    "KS_eArchive.Data.DataDB.Enum": KS_ENUM},
    },
    {
        "unit": "WSDLIngBank",
        "title": "ING Bank and Link e-invoice ports",
        "ingbank": True,
        "port": "ClientEInvoiceServicesPort",
        "ns": INGBANK_NS,
        "encoding": "UTF-8",
        "action": "%operationName%",
        "invoke": "ioDocument | ioLiteral",
    },
    {
        "unit": "WSDLLinkEnt",
        "title": "ING Bank and Link e-invoice ports",
        "link": True,
        "port": "LinkEntServSoap",
        "ns": LINK_NS,
        "action": LINK_NS + "%operationName%",
    },
    {
        "unit": "WSDLIzibiz",
        "title": "Izibiz e-invoice port",
        "izibiz": True,
        "port": "EFaturaOIBPort",
        "ns": IZIBIZ_HOST + "/ei/wsdl",
        "labels": {"W": IZIBIZ_HOST + "/ei/wsdl", "C": IZIBIZ_HOST + "/ei/common", "E": IZIBIZ_HOST + "/ei/entity",
                   "G": EFATURA_NS, "M": XMLMIME, "X": XSD_NS},
        "encoding": "UTF-8",
        "action": "",
        "invoke": "ioDocument | ioLiteral",
    },
    {
        "unit": "WSDLIziBizArsiv",
        "title": "Izibiz e-archive port",
        "izibiz_arsiv": True,
        "port": "EFaturaArchivePort",
        "ns": IZIBIZ_HOST + "/ei/wsdl/archive",
        "labels": {"A": IZIBIZ_HOST + "/ei/wsdl/archive", "C": IZIBIZ_HOST + "/ei/common",
                   "E": IZIBIZ_HOST + "/ei/entity", "M": XMLMIME, "X": XSD_NS,
                   "XA": "http://uri.etsi.org/01903/v1.3.2#", "DS": "http://www.w3.org/2000/09/xmldsig#"},
        "encoding": "UTF-8",
        "action": "",
        "invoke": "ioDocument | ioLiteral",
    },
    {
        "unit": "WSDLTurkKEP",
        "title": "TurkKEP e-invoice port",
        "turkkep": True,
        "port": "EFaturaEntegrasyon2Soap",
        "ns": NET_NS,
        "labels": {"T": NET_NS},
        "qualified": True,
        "action": NET_NS + "%operationName%",
    },
    {
        "unit": "WSDLEdokSis1",
        "title": "eDoksis e-invoice port",
        "edoksis": True,
        "port": "FaturaServiceSoap",
        "ns": EDOKSIS_NS,
        "action": EDOKSIS_NS + "/%operationName%",
        # Port types without operations, registered with the namespace and encoding only.
        "empty_ports": ["FaturaServiceHttpGet", "FaturaServiceHttpPost"],
    },
    {
        "unit": "WSDLEDM",
        "title": "EDM e-invoice port",
        "edm": True,
        "port": "EFaturaEDMPort",
        "ns": NET_NS,
        "labels": {"T": NET_NS, "C": IZIBIZ_HOST + "/ei/common", "G": EFATURA_NS,
                   "U": "urn:un:unece:uncefact:data:specification:UnqualifiedDataTypesSchemaModule:2",
                   "K": "urn:un:unece:uncefact:codelist:specification:54217:2001", "M": XMLMIME, "X": XSD_NS},
        "action": "%operationName%Request",
        "invoke": "ioDocument | ioLiteral",
    },
    {
        "unit": "EntCyberSoft",
        "title": "CyberSoft e-archive port and WS-Security header",
        "holder_header": True,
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


# --- Contract units: the service's types as tables of members with their kinds ---------

CONTRACT_SCALARS = {
    "string": "String", "text": "String", "integer": "Int", "int64": "Long", "double": "Double",
    "boolean": "Boolean", "date-time": "DateTime", "decimal": "Decimal", "tbytedynarray": "Base64",
    "guid": "Guid", "txmldata": "XmlData",
}
# Words of a member's note and the flags they set.
NOTE_FLAGS = [("optional", "mfOptional"), ("unbounded", "mfUnbounded"), ("nillable", "mfNillable"),
              ("unqualified", "mfUnqualified"), ("attribute", "mfAttribute"), ("text content", "mfText"),
              ("reference", "mfReference"), ("qualified", "mfQualified")]


def names_in(text):
    return re.findall(r"`([^`]+)`", text)


def contract_kind(type_text, types):
    """The kind and type reference of a type as the text writes it."""
    name = type_text.strip().strip("`")
    key = name.lower()
    if key in CONTRACT_SCALARS:
        kind = CONTRACT_SCALARS[key]
        return kind, ("guid" if kind == "Guid" else None)
    if name in types:
        return {"Class": "Class", "Header": "Class", "Array": "Array", "Enum": "Enum"}[types[name]["category"]], name
    sys.exit("unknown type %r" % type_text)


def contract_member(text):
    m = re.match(r"`([^`]+)`\s+(`[^`]+`|[\w-]+)\s*(?:\((.*)\))?$", text.strip())
    if not m:
        sys.exit("member %r not understood" % text)
    prop, type_text, note = m.group(1), m.group(2), m.group(3) or ""
    flags = []
    xml, items = ext_name(prop), None
    both = False   # "(both optional, unqualified)": the note covers the member before too
    for word in re.split(r"[;,]", note):
        word = word.strip()
        if word.startswith("both "):
            both, word = True, word[len("both "):]
        for w, flag in NOTE_FLAGS:
            if word == w and flag not in flags:
                flags.append(flag)
        e = re.match(r'(?:element|XML name) "([^"]+)"', word)
        if e:
            xml = e.group(1)
        i = re.match(r'items "([^"]+)"', word)
        if i:
            items = i.group(1)
    return {"prop": prop, "typeText": type_text, "xml": xml, "flags": flags, "itemName": items, "both": both}


def contract_members(text):
    """The members of a row: "`a` string (optional), `b` Integer, all optional"."""
    text = text.strip()
    if text in ("none", ""):
        return []
    parts = split_top(text)
    all_flags = []
    if parts and parts[-1].startswith("all "):
        all_flags = ["mfOptional"] if parts.pop() == "all optional" else []
    members = [contract_member(p) for p in parts]
    for before, mem in zip(members, members[1:]):
        if mem["both"]:
            before["flags"] += [f for f in mem["flags"] if f not in before["flags"]]
    for mem in members:
        for f in all_flags:
            if f not in mem["flags"]:
                mem["flags"].append(f)
    return members


def contract_unit(cfg, body):
    if cfg.get("before"):
        body = body.split(cfg["before"])[0]
    if cfg.get("after"):
        body = cfg["after"] + body.split(cfg["after"], 1)[1]
    types = {}     # class name -> type, in the order of the text
    order = []

    def add(t):
        if t["className"] in types:
            sys.exit("type %s twice" % t["className"])
        types[t["className"]] = t
        order.append(t)

    # Enumerations: "Enumeration `Name` (what): "A", "B", in this order."
    for name, values in re.findall(r"Enumeration `(\w+)`[^:\n]*: ((?:\"[^\"]+\"(?:, )?)+)", body):
        add({"className": name, "xml": name, "category": "Enum",
             "enum": [(v, v) for v in re.findall(r'"([^"]+)"', values)]})
    for name, ns in cfg.get("aliases", []):
        add({"className": name, "xml": name, "ns": ns, "category": "Alias", "itemKind": "String"})
    # The tables of types: "| class | members in order |", "| type | base | members in order |".
    rows = []
    lines = body.split("\n")
    for i, line in enumerate(lines):
        if re.match(r"\| (class|type) \|( base \|)? members in order", line):
            with_base = "| base |" in line
            for row in lines[i + 2:]:
                if not row.startswith("|"):
                    break
                cells = [c.strip() for c in row.strip().strip("|").split("|")]
                base = unquote(cells[1]) if with_base else "TRemotable"
                rows.append((unquote(cells[0]), base, cells[-1]))
    # Bullets: a header class, data-set results, classes without members, a type with its array.
    for name, members in re.findall(r"^- `(\w+)` \(derived from `TSOAPHeader`\): (.*?); sent as", body, re.M):
        rows.append((name, "TSOAPHeader", members))
    for names, member in re.findall(r"^- (.*?): data-set results, each with the single member (`schema` \(.*?\))",
                                    body, re.M):
        for name in names_in(names):
            rows.append((name, "TRemotable", re.sub(r"`schema` \(`(\w+)`, (.*)\)", r"`schema` `\1` (\2)", member)))
    for name in re.findall(r"^- `(\w+)`: a class without members\.", body, re.M):
        rows.append((name, "TRemotable", "none"))
    array_of = {}
    for name, members, array in re.findall(
            r"^Type `([^`]+)` \(derived from `TRemotable`[^)]*\): (.*)\. Array `([^`]+)` of it\.", body, re.M):
        rows.append((name, "TRemotable", members))
        array_of[array] = name
    for name, base, members in rows:
        add({"className": name, "xml": name, "base": None if base in ("TRemotable", "TSOAPHeader") else base,
             "category": "Header" if base == "TSOAPHeader" else "Class", "rawMembers": contract_members(members)})
    # Element classes N of the types N2: derived, without members of their own; the type
    # N2 goes by the XML name N.
    m = re.search(r"^Element classes: (.*?)\.(?: Arrays:|$)", body, re.M)
    for name in names_in(m.group(1)) if m else []:
        types[name + "2"]["xml"] = name
        add({"className": name, "xml": name, "base": name + "2", "category": "Class", "rawMembers": []})
    # Arrays: "Arrays: `ArrayOfX`, ..., each an array of the type N2 of its stem."
    m = re.search(r"Arrays: (.*)$", body, re.M)
    for name in names_in(m.group(1)) if m else []:
        stem = name[len("ArrayOf"):]
        array_of[name] = stem + "2" if stem + "2" in types else stem
    for name, item in array_of.items():
        add({"className": name, "xml": name, "category": "Array", "itemKind": "Class", "itemType": item})

    # Namespaces: the unit's own, or the one the registration text gives the type (an element
    # class follows its type N2).
    ns_of = {}
    for ns, names in cfg.get("type_ns", {}).items():
        for name in names:
            ns_of[name] = ns
    for t in order:
        if t.get("ns"):
            continue
        base = t.get("base")
        t["ns"] = ns_of.get(t["className"]) or (base and ns_of.get(base)) or ns_of.get("*") or cfg["ns"]

    # Unit-wide member rules of the text.
    all_optional = "Every member is optional" in body
    m = re.search(r"text members, arrays and (.*?) are also nillable", body)
    nillable_names = set(names_in(m.group(1))) if m else None
    for t in order:
        if "rawMembers" not in t:
            continue
        members = []
        for raw in t.pop("rawMembers"):
            kind, ref = contract_kind(raw["typeText"], types)
            flags = list(raw["flags"])
            if all_optional and "mfOptional" not in flags:
                flags.append("mfOptional")
            if nillable_names is not None and (kind in ("String", "Array") or raw["prop"] in nillable_names) \
                    and "mfNillable" not in flags:
                flags.append("mfNillable")
            member = {"prop": raw["prop"], "xml": raw["xml"], "kind": kind, "typeRef": ref, "flags": flags,
                      "itemName": raw["itemName"]}
            # A qualified attribute is in its owner's namespace.
            if "mfAttribute" in flags and "mfQualified" in flags:
                member["ns"] = t["ns"]
            members.append(member)
        t["members"] = members

    ops = []
    for r in table_after(body, r"\| operation \| parameters \| result"):
        name = unquote(r[0])
        params = []
        for p in ([] if r[1] in ("none", "") else split_top(r[1])):
            pm = re.match(r"`([^`]+)`:\s*(`[^`]+`|[\w-]+)$", p.strip())
            if not pm:
                sys.exit("parameter %r not understood" % p)
            kind, ref = contract_kind(pm.group(2), types)
            flags = cfg.get("param_flags", {}).get((name, pm.group(1)))
            if cfg.get("all_params_nillable"):
                flags = "mfNillable"
            params.append({"name": pm.group(1), "ext": ext_name(pm.group(1)), "kind": kind, "typeRef": ref,
                           "flags": flags, "ns": cfg.get("param_ns", {}).get((name, pm.group(1)))})
        op = {"name": name, "params": params}
        result = unquote(r[2])
        if result != "none":
            kind, ref = contract_kind(result, types)
            op.update(resultKind=kind, resultType=None if kind == "Guid" else ref, returnName=name + "Result",
                      returnFlags=cfg["result_flags"](name, kind), resultNs=cfg.get("result_ns", {}).get(name))
        ops.append(op)
    return order, ops


def holder_header_unit(cfg, body):
    """A header class whose element its own code writes: its fields are listed, not its members."""
    m = re.search(r"^Header class `(\w+)`:\n(.*?)\n\n", body, re.S | re.M)
    name, block = m.group(1), m.group(2)
    fields = names_in(re.search(r"adds two public string fields, (.*?), which", block).group(1))
    reg = re.search(r'Registered under the XML name "(\w+)" with no namespace, with the serialization option `(\w+)`',
                    block)
    members = [{"prop": f, "kind": "String", "flags": []} for f in fields]
    return [{"className": name, "xml": reg.group(1), "ns": None, "category": "Header", "members": members,
             "serializeOptions": reg.group(2)}], []


# --- The CyberSoft connector: records in prose, request records in the operations table ---

def check_class_list(listed_text, types, categories):
    """The text's list of class names against the classes the tables made."""
    listed = set(names_in(listed_text))
    made = {t["className"] for t in types if t["category"] in categories}
    if listed != made:
        sys.exit("classes differ from the list: missing %s, extra %s" % (sorted(listed - made), sorted(made - listed)))


def cs_member(text, ns_names):
    """A member of the prose lists: "`veri` (base64Binary)", "`x` (array of `entry`, items named "entry")"."""
    m = re.match(r"`(\w+)`(?: \((.*)\))?$", text.strip())
    if not m:
        sys.exit("member %r not understood" % text)
    prop, note = m.group(1), m.group(2) or ""
    member = {"prop": prop, "xml": ext_name(prop), "kind": "String", "typeRef": None, "flags": [], "itemName": None}
    first = split_top(note)[0] if note else ""
    if first in ("base64Binary", "int", "long", "boolean", "decimal"):
        member["kind"] = {"base64Binary": "Base64", "int": "Int", "long": "Long", "boolean": "Boolean",
                          "decimal": "Decimal"}[first]
    elif first == "array of strings":
        member.update(kind="Array", typeRef="efaturaKullaniciListesi2")
    elif first.startswith("array of `"):
        member.update(kind="Array", typeRef=ns_names["array of " + names_in(first)[0]])
    elif first.startswith("a single `"):
        member.update(kind="Class", typeRef=names_in(first)[0])
    elif first.startswith("`"):
        member["typeRef"] = names_in(first)[0]
        member["kind"] = "Enum" if member["typeRef"] in ns_names["enums"] else "Class"
    items = re.search(r'items named "(\w+)"', note)
    if items:
        member["itemName"] = items.group(1)
    member["note"] = note
    return member


def cybersoft_unit(cfg, body):
    ns = cfg["ns"]
    types = []

    def add(t):
        t.setdefault("ns", ns)
        t.setdefault("category", "Class")
        types.append(t)
        return t

    enums = {}
    for name, values in re.findall(r"`(\w+)` = ((?:\"[^\"]+\"(?:, )?)+)", body.split("Enumerations (registered")[1]
                                   .split("\n")[0]):
        enums[name] = re.findall(r'"([^"]+)"', values)
    # The array types, each result array twice: as N2 with the XML name N, and as N.
    arrays_block = body.split("Array types (each result array")[1].split("\n\nArray item names")[0]
    arrays = []   # (class, xml name, item type or None for strings)
    for line in arrays_block.split("\n"):
        m = re.match(r"- arrays? of (`(\w+)`|strings): (.*)", line)
        if m:
            item = m.group(2)
            for name in names_in(m.group(3)):
                if name.endswith("2"):
                    arrays += [(name, name[:-1], item), (name[:-1], name[:-1], item)]
        for name, item in re.findall(r"`(\w+)` \(array of `(\w+)`\)", line):
            arrays.append((name, name, item))
    ns_names = {"enums": enums, "array of entry": "ekBilgiler", "array of entry2": "parametreler",
                "array of eFaturaKullanici": "efaturaKullaniciBilgisiResponse2"}

    # Unit-wide member rules: strings, binaries, decimals, enumerations and objects are
    # optional; arrays of strings optional and repeated without a wrapper.
    def rules(member):
        kind, note = member["kind"], member.pop("note", "")
        if note.startswith("a single"):
            member["flags"] = ["mfUnbounded"]
            member["presence"] = "IfSpecified"
        elif kind in ("String", "Base64", "Decimal", "Enum", "Class"):
            member["flags"] = ["mfOptional"]
        elif kind == "Array" and member["typeRef"] == "efaturaKullaniciListesi2":
            member["flags"] = ["mfOptional", "mfUnbounded"]
            member["itemName"] = "vergiTcKimlikNoListesi"
        elif kind == "Array" and "optional and unbounded" in note:
            member["flags"] = ["mfOptional", "mfUnbounded"]
        return member

    records = body.split("Data records (")[1].split("\n\nPolymorphic results")[0]
    for line in records.split("\n")[1:]:
        m = re.match(r"- (`\w+`(?: and `\w+`)?)(?: \([^)]*\))?: (.*)\.$", line)
        for name in names_in(m.group(1)):
            members = [rules(cs_member(x, ns_names)) for x in split_top(m.group(2))]
            add({"className": name, "xml": "entry" if name == "entry2" else name, "members": members})
    add({"className": "serviceReturnType2", "xml": "serviceReturnType", "members": []})
    poly = body.split("Polymorphic results: ")[1].split("\n\nFaults")[0]
    for line in poly.split("\n")[1:]:
        for part in line[2:].split("; "):
            m = re.match(r"`(\w+)`(?: \(from `(\w+)`\))?(?: \([^)]*\))?:? (?:adds )?(.*?)\.?$", part)
            name, base, rest = m.groups()
            members = [] if rest.startswith("no members") else [rules(cs_member(x, ns_names)) for x in split_top(rest)]
            add({"className": name, "xml": name, "base": base or "serviceReturnType2", "members": members})
    # Faults: the class and its complex type, each with message_ sent as "message".
    for name in ("Exception", "Exception2"):
        add({"className": name, "xml": "Exception", "category": "Fault",
             "members": [{"prop": "message_", "xml": "message", "kind": "String", "flags": ["mfOptional"]}]})
    for name, values in enums.items():
        add({"className": name, "xml": name, "category": "Enum", "enum": [(v, v) for v in values]})
    for name, xml, item in arrays:
        t = {"className": name, "xml": xml, "category": "Array"}
        if item:
            t.update(itemKind="Class", itemType=item)
        else:
            t["itemKind"] = "String"
        add(t)

    # Request and response records from the operations table.
    order = names_in(re.search(r"It declares 43 operations, in this order: (.*)\.\n", body).group(1))
    rows = table_after(body, r"\| operations \| members of the request \| result")
    requests, results = {}, {}
    for r in rows:
        ops = names_in(r[0])
        shared = re.search(r"one array of strings \((.*?) in that order of operations\)", r[1])
        for i, op in enumerate(ops):
            text = r[1]
            if shared:
                text = text.replace(shared.group(0), "`%s` (array of strings)" % names_in(shared.group(1))[i])
            requests[op] = None if text.startswith("none") else [cs_member(x, ns_names) for x in split_top(text)]
            res = r[2]
            if res.startswith("array of"):
                results[op] = ("array", names_in(res.split("(", 1)[1])[i])
            elif res.startswith("response without"):
                results[op] = ("record", [])
            else:
                m = re.match(r"response with `(\w+)`(?: \((`?\w+`?)[,)])?", res)
                note = m.group(2) or ""
                results[op] = ("record", [cs_member("`%s`%s" % (m.group(1), " (%s)" % note if note else ""),
                                                    ns_names)])
    op_descs = []
    for op in order:
        if requests[op] is None:
            param = {"name": "parametreler", "kind": "Array", "typeRef": "efaturaKullaniciListesi2"}
        else:
            type_name = cfg["type_names"].get(op, op + "2")
            members = []
            for mem in requests[op]:
                if op == "gelenBelgeleriAlExt" and mem["prop"] == "parametreler":
                    mem["note"] = "a single"
                members.append(rules(mem))
            if op == "gelenBelgeleriAlExt2":
                for mem in members:
                    if mem["kind"] == "Array" and mem["typeRef"] == "parametreler":
                        mem["itemName"] = "entry"
            add({"className": type_name, "xml": op, "members": members})
            add({"className": op, "xml": op, "base": type_name, "members": []})
            param = {"name": "parametreler", "kind": "Class", "typeRef": op}
        kind, what = results[op]
        desc = {"name": op, "params": [param]}
        if kind == "array":
            # The items of a response array come back as "return" elements.
            desc.update(resultKind="Array", resultType=what, itemName="return")
        else:
            add({"className": op + "Response2", "xml": op + "Response",
                 "members": [rules(dict(m)) for m in what]})
            add({"className": op + "Response", "xml": op + "Response", "base": op + "Response2", "members": []})
            desc.update(resultKind="Class", resultType=op + "Response")
        # No method information: the result is the response element itself.
        desc.update(returnName=None, returnFlags="0")
        op_descs.append(desc)
    for t in types:
        if t["className"] == "belgev2":
            for mem in t["members"]:
                if mem["prop"] == "ekBilgiler":
                    mem["flags"] = []

    # Serialization options.
    opts = {}
    for r in table_after(body, r"\| option \| types"):
        for name in names_in(r[1]):
            opts.setdefault(name, []).append(unquote(r[0]))
    by_name = {t["className"]: t for t in types}
    for name, o in opts.items():
        if name not in by_name:
            sys.exit("option for unknown type %s" % name)
        by_name[name]["serializeOptions"] = " | ".join(o)

    check_class_list(re.search(r"All class names of the port, in one list: (.*)\.\n", body).group(1), types,
                     ("Class", "Fault"))
    return types, op_descs


def cybersoft_arsiv_unit(cfg, body):
    """The e-archive port: records, wrappers and request pairs in prose, operations in a table."""
    body = body.split("Header class `")[0] + body.split("**Interfaces**")[1].split("**Algorithms**")[0]
    ns = cfg["ns"]
    types = []
    enum_names = set()

    def add(t):
        t.setdefault("ns", ns)
        t.setdefault("category", "Class")
        types.append(t)

    def rules(member):
        # Strings, binaries, enumerations and objects are optional; ints and arrays plain.
        if member["kind"] in ("String", "Base64", "Enum", "Class"):
            member["flags"] = ["mfOptional"]
        member.pop("note", None)
        return member

    def members_of(text):
        out = []
        for x in split_top(text):
            m = cs_member(x, {"enums": enum_names, "array of entry": "resultExtra"})
            if m["note"] == "string":
                m["note"] = ""
            out.append(rules(m))
        return out

    m = re.search(r"`(\w+)` = ((?:\"[^\"]+\"(?:, )?)+)\.", body)
    enum_names.add(m.group(1))
    add({"className": m.group(1), "xml": m.group(1), "category": "Enum",
         "enum": [(v, v) for v in re.findall(r'"([^"]+)"', m.group(2))]})
    add({"className": "resultExtra", "xml": "resultExtra", "category": "Array", "itemKind": "Class",
         "itemType": "entry"})
    m = re.search(r"- `(\w+)`, the result record of every operation: (.*)\.\n", body)
    add({"className": m.group(1), "xml": m.group(1), "members": members_of(m.group(2))})
    m = re.search(r"- `entry` \(this unit's own\): `key` and `value`, both variants", body)
    add({"className": "entry", "xml": "entry", "members": [
        {"prop": p, "kind": "String", "flags": ["mfOptional"]} for p in ("key", "value")]} if m else sys.exit("entry"))
    m = re.search(r"- `belge` \(a document\): (.*)\.\n", body)
    add({"className": "belge", "xml": "belge", "members": members_of(m.group(1))})
    wrappers = re.search(r"- Output wrappers, each with `return` \(`earsivServiceResult`\) as last member: (.*)\.\n",
                         body).group(1)
    for name, members, derived in re.findall(r"`(\w+)` \((.*?\)?)\), base of (.*?)(?:;|$)", wrappers):
        members = members.replace("`return`", "`return` (`earsivServiceResult`)")
        add({"className": name, "xml": name, "members": members_of(members)})
        for d in names_in(derived):
            add({"className": d, "xml": d, "base": name, "members": []})
    # Request pairs of every operation, response pairs holding only `return` for some.
    rows = table_after(body, r"\| operation \| parameters \| result")
    # "`ePostaGonder2` holds `input`, ..., `faturaOlustur2` holds ..., and `a2` and `b2` hold `input`."
    sentence = re.search(r"The request members are given with the operations; (.*)\.\n", body).group(1)
    held = {}
    for names, members in re.findall(r"((?:`\w+2`(?: and )?)+) holds? (.*?)(?=(?:, (?:and )?`\w+2` (?:and|hold))|$)",
                                      sentence):
        for name in names_in(names):
            held[name] = members
    pairs = names_in(re.search(r"response pairs \(holding only `return`\) for (.*?)\. ", body).group(1))
    ops = []
    for r in rows:
        op = unquote(r[0])
        pm = re.match(r"`parameters` \(`(\w+)`: (.*)\)$", r[1])
        if pm:
            members = pm.group(2)
            params = [{"name": "parameters", "kind": "Class", "typeRef": op}]
        else:
            members = held[op + "2"]
            params = []
            for x in split_top(r[1]):
                mem = cs_member(x, {"enums": enum_names})
                params.append({"name": mem["prop"], "kind": "Int" if mem["note"] == "int" else mem["kind"],
                               "typeRef": mem["typeRef"]})
        add({"className": op + "2", "xml": op, "members": members_of(members)})
        add({"className": op, "xml": op, "base": op + "2", "members": []})
        result = unquote(r[2].split(":")[0])
        ops.append({"name": op, "params": params, "resultKind": "Class", "resultType": result, "returnName": None,
                    "returnFlags": "0"})
    for op in pairs:
        add({"className": op + "Response2", "xml": op + "Response",
             "members": members_of("`return` (`earsivServiceResult`)")})
        add({"className": op + "Response", "xml": op + "Response", "base": op + "Response2", "members": []})
    check_class_list(re.search(r"All class names of the port, in one list: (.*)\.\n", body).group(1), types,
                     ("Class",))
    return types, ops


# --- KocSistem: records in nested bullets, with the flags written in words ---------------

PROSE_KINDS = {"string": "String", "strings": "String", "base64binary": "Base64", "boolean": "Boolean",
               "datetime": "DateTime", "int": "Int", "decimal": "Decimal", "long": "Long", "date": "Date",
               "time": "Time"}


def prose_members(text, types, arrays):
    """Members written in words: "`a` (string, optional), `b` (`C`), `c`; optional strings"."""
    rule = ""
    if "; " in text:
        text, rule = text.rsplit("; ", 1)
    members = []
    parts = split_top(text)
    if parts and not parts[-1].startswith("`"):
        rule = parts.pop()   # "`a`, `b`, optional strings"
    for part in parts:
        m = re.match(r"`(\w+)`((?: \([^()]*\))*)$", part.strip())
        if not m:
            sys.exit("member %r not understood" % part)
        notes = re.findall(r"\(([^()]*)\)", m.group(2))
        mem = {"prop": m.group(1), "xml": ext_name(m.group(1)), "kind": None, "typeRef": None, "flags": [],
               "itemName": None, "presence": None}
        for note in notes:
            words = [w.strip() for w in note.split(",")]
            for w in words:
                low = w.lower()
                e = re.match(r'(?:external name|items named) "(\w+)"', w)
                if e:
                    mem["xml" if w.startswith("external") else "itemName"] = e.group(1)
                elif low in PROSE_KINDS:
                    mem["kind"] = PROSE_KINDS[low]
                elif low == "optional strings" or low == "optional string":
                    mem["kind"] = "String"
                    mem["flags"].append("mfOptional")
                    # The words cover the bare members before it too.
                    for before in reversed(members):
                        if before.get("bare") is False:
                            break
                        before["kind"] = "String"
                        before["flags"].append("mfOptional")
                elif low == "optional":
                    mem["flags"].append("mfOptional")
                elif low == "nillable":
                    mem["flags"].append("mfNillable")
                elif low == "always written":
                    mem["presence"] = "Always"
                elif low == "unbounded":
                    mem["flags"].append("mfUnbounded")
                elif low == "text":
                    mem["flags"].append("mfText")
                elif low == "attribute":
                    mem["flags"].append("mfAttribute")
                elif low == "optional string":
                    mem["flags"].append("mfOptional")
                elif low.startswith("an attribute"):
                    mem["flags"] += ["mfAttribute", "mfQualified"]
                elif low.startswith("the element's text content"):
                    mem["flags"].append("mfText")
                elif low.startswith("array of "):
                    mem["kind"] = "Array"
                    item = names_in(w)[0] if "`" in w else "string"
                    if item in arrays:
                        mem["typeRef"] = arrays[item]
                    else:
                        mem["arrayItem"] = item   # the caller knows the unit's arrays
                elif w.startswith("`"):
                    mem["typeRef"] = names_in(w)[0]
                    mem["kind"] = "Enum" if types.get(mem["typeRef"], {}).get("category") == "Enum" else "Class"
        mem["bare"] = not notes
        members.append(mem)
    if rule:
        words = re.split(r",? and |, | ", rule.replace("all ", "")) if rule == "optional strings" else \
            re.split(r",? and |, ", rule.replace("all ", ""))
        for mem in members:
            for w in words:
                w = w.strip()
                if w in ("strings", "string"):
                    mem["kind"] = "String"
                elif w == "optional":
                    mem["flags"].append("mfOptional")
                elif w == "unqualified":
                    mem["flags"].append("mfUnqualified")
    for mem in members:
        mem.pop("bare")
        mem["kind"] = mem["kind"] or "String"
        if not mem["presence"]:
            mem.pop("presence")
    return members


def kocsistem_unit(cfg, body):
    port = cfg["kocsistem"]
    part = body.split("Port `%s`:" % port)[1]
    part = part.split("\nPort `")[0] if "\nPort `" in part else part.split("**Interfaces**")[0]
    ops_text = body.split("`%s` derives from `IInvokable`" % port)[1]
    ops_text = ops_text.split("\n`")[0] if port == "ConnectorSoap" else ops_text.split("**State and lifecycle**")[0]
    types, order = {}, []

    def add(t):
        t.setdefault("ns", cfg["ns"])
        t.setdefault("category", "Class")
        types[t["className"]] = t
        order.append(t)
        return t

    for name, values in re.findall(r"`(\w+)` = ((?:\"[^\"]+\"(?:, )?)+)", part):
        add({"className": name, "xml": name, "category": "Enum",
             "enum": [(v, v) for v in re.findall(r'"([^"]+)"', values)]})
    arrays = {}
    m = re.search(r"Array types (.*)\.\n", part)
    for name, item in re.findall(r"`(\w+)` \(of (`\w+`|string)", m.group(1)) if m else []:
        arrays[item.strip("`")] = name
    if port == "ConnectorSoap":
        xmlmime = re.search(r"`base64Binary` is registered in the W3C \"xmlmime\" namespace", part)
        records = []
        for b in re.findall(r"^  - (.*)$", part, re.M):
            if b.startswith("Array types") or b.startswith("Enumeration"):
                continue
            # "`a`: `x`; `b`: `y`; strings, optional, unqualified": the trailing words cover each record.
            pieces = re.split(r"; (?=`\w+`: )", b)
            last = pieces[-1].rsplit("; ", 1)
            shared = last[1] if len(pieces) > 1 and len(last) > 1 else None
            for piece in pieces:
                m = re.match(r"`(\w+)`(?: \(derives from the platform header class `TSOAPHeader`\))?: (.*?)\.?"
                             r"(?: `(\w+)` derives from it without members; .*)?$", piece)
                members = m.group(2)
                if shared and piece is not pieces[-1]:
                    members += "; " + shared
                records.append((m.group(1), members, "TSOAPHeader" in piece, m.group(3)))
        for name, members, header, element in records:
            if members.startswith("no members"):
                members_list = []
            else:
                members_list = prose_members(members.rstrip("."), types, arrays)
            t = add({"className": name, "xml": element and name[:-1] or name,
                     "category": "Header" if header else "Class", "rawMembers": members_list})
            if name == "base64Binary" and xmlmime:
                t["ns"] = XMLMIME
            if element:
                add({"className": element, "xml": element, "base": name,
                     "category": "Header" if header else "Class", "rawMembers": []})
        for item, name in arrays.items():
            add({"className": name, "xml": name, "category": "Array",
                 **({"itemKind": "String"} if item == "string" else {"itemKind": "Class", "itemType": item})})
    else:
        # Which namespace each record lies in.
        ns_rules = re.findall(r'^  - "([\w.]+)"[^:]*: (.*)$', part, re.M)
        plain_rule = "plain fields, always written; their strings and arrays are nillable" in part
        bullets = re.findall(r"^  - (`\w+`.*)$", part, re.M)
        for b in bullets:
            m = re.match(r"((?:`\w+`(?:, (?=`))?)+)( \([^)]*\)|, [^:]*)?: (.*)\.$", b)
            special = (m.group(2) or "").strip(" ()")
            for name in names_in(m.group(1)):
                members = prose_members(m.group(3), types, {"InvoiceInfo2": "ArrayOfInvoiceInfo"})
                optional = name in names_in(re.search(r"`SendDocumentInfo2`, `SendDocumentInternetInfo2` and `Result2`",
                                                      part).group(0))
                for mem in members:
                    if optional:
                        mem["flags"].insert(0, "mfOptional")
                        if special and special.startswith("every member but") and \
                                mem["kind"] not in ("Boolean", "Enum") and "mfNillable" not in mem["flags"]:
                            mem["flags"].append("mfNillable")
                    elif plain_rule and mem["kind"] in ("String", "Array") and "mfNillable" not in mem["flags"]:
                        mem["flags"].append("mfNillable")
                add({"className": name, "xml": name[:-1], "rawMembers": members})
                add({"className": name[:-1], "xml": name[:-1], "base": name, "rawMembers": []})
        add({"className": "ArrayOfInvoiceInfo", "xml": "ArrayOfInvoiceInfo", "category": "Array",
             "itemKind": "Class", "itemType": "InvoiceInfo2"})
        for label, what in ns_rules:
            ns = cfg["type_ns"][label]
            names = names_in(what)
            if what.startswith("every request record except"):
                for t in order:
                    if t["className"] not in ("Result2", "Result", "InvoiceInfo2", "InvoiceInfo") and \
                            t["category"] in ("Class",) and t["className"] not in names:
                        t["ns"] = ns
            if what.startswith("the four enumerations"):
                names = [t["className"] for t in order if t["category"] == "Enum"]
            for n in names:
                if n in types:
                    types[n]["ns"] = ns
    for t in order:
        if "rawMembers" in t:
            members = t.pop("rawMembers")
            for mem in members:
                if mem["kind"] == "Class" and types.get(mem["typeRef"], {}).get("category") == "Enum":
                    mem["kind"] = "Enum"
                if "mfAttribute" in mem["flags"]:
                    mem["ns"] = t["ns"]
            t["members"] = members

    # The operations.
    ops = []
    if port == "ConnectorSoap":
        for r in table_after(ops_text, r"\| operation \| parameters \| result \(result element\)"):
            params = []
            for p in ([] if r[1] == "none" else split_top(r[1])):
                pm = re.match(r"`(\w+)` \((`?\w+`?)(?:, items named \"(\w+)\")?\)$", p.strip())
                kind, ref = contract_kind(pm.group(2), types)
                params.append({"name": pm.group(1), "kind": kind, "typeRef": ref, "itemName": pm.group(3)})
            op = {"name": unquote(r[0]), "params": params}
            if r[2] != "none":
                rm = re.match(r"(`?\w+`?) \(\"(\w+)\"(?:, items named \"(\w+)\")?\)$", r[2])
                kind, ref = contract_kind(rm.group(1), types)
                op.update(resultKind=kind, resultType=ref, returnName=rm.group(2), returnFlags="mfOptional",
                          itemName=rm.group(3))
            ops.append(op)
    else:
        for r in table_after(ops_text, r"\| operation \| `requestInfo` record"):
            record = unquote(r[1])
            ns = types[record]["ns"]
            ops.append({"name": unquote(r[0]),
                        "params": [{"name": "requestInfo", "kind": "Class", "typeRef": record, "flags": "mfNillable",
                                    "ns": ns}],
                        "resultKind": "Class", "resultType": "Result2", "returnName": unquote(r[0]) + "Result",
                        "returnFlags": "mfOptional | mfNillable", "resultNs": KS_CONTRACT})
    check_class_list(re.search(r"- All class names: (.*)\.\n", part).group(1), order, ("Class", "Header"))
    return order, ops


def ingbank_unit(cfg, body):
    part = body.split("Port `ClientEInvoiceServicesPort`:")[1].split("\nPort `LinkEntServSoap`:")[0]
    ns = cfg["ns"]
    rows = table_after(part, r"\| class \| members \|")
    # Array types: "`name` (of `Item`)", "`Array_Of_X` ... (each of the class its name says)".
    text = re.search(r"^- Array types: (.*)$", part, re.M).group(1)
    arrays = []
    for name, item in re.findall(r"`(\w+)`(?: \(of (`\w+`|strings)\))?", text):
        item = item.strip("`")
        if not item:
            item = name[len("Array_Of_"):]
        arrays.append((name, None if item in ("strings", "string") else item))
    by_item = {}
    for name, item in arrays:
        by_item.setdefault(item or "string", []).append(name)

    def array_for(item):
        names = by_item[item]
        for prefer in ("Array_Of_",):
            for n in names:
                if n.startswith(prefer):
                    return n
        return [n for n in names if n.endswith("ListType")][0]

    renamed = {}
    m = re.search(r"`InvoiceType` is registered as \"InvoiceType\" with the external name \"(\w+)\"", part)
    renamed["InvoiceType"] = m.group(1)
    m = re.search(r"((?:`\w+2`(?:, | and )?)+) are registered under their own names with the external names (.*?);", part)
    for name, xml in zip(names_in(m.group(1)), re.findall(r'"(\w+)"', m.group(2))):
        renamed[name] = xml
    m = re.search(r"the lists ((?:`\w+`(?: and )?)+) likewise with external names (.*?)\.", part)
    for name, xml in zip(names_in(m.group(1)), re.findall(r'"(\w+)"', m.group(2))):
        renamed[name] = xml
    invoice_items = re.search(r"the items of `(\w+)` in `(\w+)` are named \"(\w+)\"", part)

    types = []
    for name, item in arrays:
        t = {"className": name, "xml": renamed.get(name, name), "ns": XSD_NS if item is None else ns,
             "category": "Array"}
        t.update({"itemKind": "String"} if item is None else {"itemKind": "Class", "itemType": item})
        types.append(t)
    for r in rows:
        name, text = unquote(r[0]), r[1]
        base, category = None, "Class"
        m = re.match(r"derives from `(\w+)`; (.*)$", text)
        if m:
            base, text = m.group(1), m.group(2)
            if base == "ERemotableException":
                base, category = None, "Fault"
        members = [] if text.startswith("no members") else prose_members(text, {}, {})
        for mem in members:
            if mem["kind"] == "Array":
                mem["typeRef"] = array_for(mem.pop("arrayItem"))
            if invoice_items and name == invoice_items.group(2) and mem["prop"] == invoice_items.group(1):
                mem["itemName"] = invoice_items.group(3)
            # Members without a mark are always written, attributes too ("currencyID").
            if "mfAttribute" in mem["flags"] and "mfOptional" not in mem["flags"]:
                mem["presence"] = "Always"
        types.append({"className": name, "xml": renamed.get(name, name), "ns": ns, "base": base,
                      "category": category, "members": members})
    literal = names_in(re.search(r"Serialization option `xoLiteralParam` is registered for the message types (.*?);",
                                 part).group(1))
    for t in types:
        if t["className"] in literal:
            t["serializeOptions"] = "xoLiteralParam"
    # Kinds of member types: classes known only now.
    names = {t["className"]: t for t in types}
    for t in types:
        for mem in t.get("members", []):
            if mem["kind"] == "Class" and mem["typeRef"] not in names:
                sys.exit("unknown type %s" % mem["typeRef"])

    ops = []
    item_names = re.search(r"Array item names registered for the parameters named `parameter`: (.*)\.\n", body).group(1)
    items = {}
    for op, what in re.findall(r"for `(\w+)` (.*?)(?:;|$)", item_names):
        items[op] = re.findall(r'"(\w+)"', what)
    for r in table_after(body.split("`ClientEInvoiceServicesPort` derives from")[1], r"\| operation \| `parameter` \|"):
        op = unquote(r[0])
        param, result = unquote(r[1]), unquote(r[2])
        pk = "Array" if names[param]["category"] == "Array" else "Class"
        rk = "Array" if names[result]["category"] == "Array" else "Class"
        given = list(items.get(op, []))
        p = {"name": "parameter", "kind": pk, "typeRef": param}
        if pk == "Array" and len(given) == 2:
            p["itemName"] = given.pop(0)
        o = {"name": op, "params": [p], "resultKind": rk, "resultType": result, "returnName": None,
             "returnFlags": "0"}
        if rk == "Array" and given:
            o["itemName"] = given[0]
        ops.append(o)
    return types, ops


def link_unit(cfg, body):
    part = body.split("\nPort `LinkEntServSoap`:")[1].split("**Interfaces**")[0]
    ns = cfg["ns"]
    m = re.search(r"^- `(\w+)`: (.*)\.$", part, re.M)
    types = [{"className": m.group(1), "xml": m.group(1), "ns": ns, "category": "Class",
              "members": prose_members(m.group(2), {}, {})}]
    m = re.search(r"under \"(\w+)\", and under (.*?), each of these three with the external name \"(\w+)\"", part)
    types.append({"className": m.group(1), "xml": m.group(1), "ns": ns, "category": "Alias", "itemKind": "XmlData"})
    for name in re.findall(r'"(\w+)"', m.group(2)):
        types.append({"className": name, "xml": m.group(3), "ns": ns, "category": "Alias", "itemKind": "XmlData"})
    ops = []
    for r in table_after(body.split("`LinkEntServSoap` derives from")[1], r"\| operation \| parameter \| result"):
        pm = re.match(r"`(\w+)` \((`?\w+`?)\)$", r[1])
        kind = "XmlData" if pm.group(2) == "`TXMLData`" else "String"
        rm = re.match(r"(`?\w+`?) \(\"(\w+)\"\)$", r[2])
        rk = "Class" if rm.group(1).startswith("`") else "String"
        ops.append({"name": unquote(r[0]), "params": [{"name": pm.group(1), "kind": kind}], "resultKind": rk,
                    "resultType": rm.group(1).strip("`") if rk == "Class" else None, "returnName": rm.group(2),
                    "returnFlags": "mfOptional"})
    return types, ops


# --- Izibiz: tables of records whose members are written "`A`, `B` kind, flags; ..." -----

IZ_KINDS = {"string": "String", "int64": "Long", "integer": "Int", "boolean": "Boolean", "txsdatetime": "DateTime",
            "txsdate": "Date", "txsdecimal": "Decimal", "tbytedynarray": "Base64"}


def iz_expand(names):
    """"`A`, `B`" or "`PAR_INDEX1` to `PAR_INDEX6`": the names."""
    out = []
    for piece in names.split(", "):
        m = re.match(r"`(\w*?)(\d+)` to `\w*?(\d+)`$", piece)
        if m:
            out += ["%s%d" % (m.group(1), i) for i in range(int(m.group(2)), int(m.group(3)) + 1)]
        else:
            out.append(piece.strip("`"))
    return out


def iz_members(text, ctx):
    """Members of a record; ctx gives the unit's types, its helper arrays and the records so far."""
    text = text.strip()
    if text.startswith("none"):
        return []
    m = re.match(r"(?:the seven members of|as) `(\w+)`", text)
    if m:
        return [dict(x) for x in ctx["members"][m.group(1)]]
    members = []
    text = re.sub(r"`(\w+)` of kind `(\w+)`", r"`\1` `\2`", text)
    for seg in text.split("; "):
        m = re.match(r"^((?:`\w+`(?:, | to ))*`\w+`) (.+)$", seg)
        if not m:
            sys.exit("member %r not understood" % seg)
        names, rest = iz_expand(m.group(1)), m.group(2)
        copy = re.match(r"as in `(\w+)`$", rest)
        if copy:
            members += [dict(x) for x in ctx["members"][copy.group(1)] if x["prop"] in names]
            continue
        parts = split_top(rest)
        kind_text, flags_text = parts[0], parts[1:]
        mem = {"kind": "String", "typeRef": None, "flags": [], "itemName": None, "xml": None}
        # "`ArrayOfX` (array of `X`)" names the array type of the member.
        kind_text = re.sub(r"^`(\w+)` \((?:array of (?:`\w+`|string)|strings)\)$", r"`\1` (items `-`)", kind_text)
        km = re.match(r"(?:array of `(\w+)`(?: \(`(\w+)`\))?|`(\w+)` \(items `([\w-]+)`\)|of the enumeration `(\w+)`|"
                      r"string of the simple type `(\w+)`.*|`(\w+)`|(\w+))$", kind_text)
        if not km:
            sys.exit("kind %r not understood" % kind_text)
        item, array_name, wrapped, _, enum, simple, named, word = km.groups()
        if item:
            mem["kind"] = "Array"
            mem["typeRef"] = array_name or ctx["helper_array"](item)
        elif wrapped:
            mem.update(kind="Array", typeRef=wrapped)
        elif enum:
            mem.update(kind="Enum", typeRef=enum)
        elif simple:
            mem["typeRef"] = simple
        elif named:
            if named.lower() in IZ_KINDS:
                mem["kind"] = IZ_KINDS[named.lower()]
            else:
                mem["typeRef"] = named
                mem["kind"] = "Pending"   # class, enumeration, array or simple type: known at the end
        else:
            mem["kind"] = IZ_KINDS[word.lower()]
        for f in flags_text:
            f = f.strip()
            x = re.match(r'(XML name|item name|items) "(\w+)"', f)
            if x:
                mem["xml" if x.group(1) == "XML name" else "itemName"] = x.group(2)
            elif f in ("optional", "unbounded", "attribute", "text", "nillable", "qualified"):
                mem["flags"].append({"optional": "mfOptional", "unbounded": "mfUnbounded", "attribute": "mfAttribute",
                                     "text": "mfText", "nillable": "mfNillable", "qualified": "mfQualified"}[f])
            elif f.startswith("not unbounded") or f.startswith("one wrapper"):
                pass
            else:
                sys.exit("flag %r not understood" % f)
        for name in names:
            members.append(dict(mem, prop=name, xml=mem["xml"] or ext_name(name), flags=list(mem["flags"])))
    return members


class IzUnit:
    """The records of an Izibiz unit as its tables give them."""

    def __init__(self, cfg, body):
        self.cfg, self.body, self.labels = cfg, body, cfg["labels"]
        self.types, self.by_name, self.helpers = [], {}, {}
        self.ctx = {"members": {}, "helper_array": self.helper_array}
        self.qualified_classes = set()

    def add(self, t):
        t.setdefault("category", "Class")
        if t["className"] in self.by_name:
            sys.exit("type %s twice" % t["className"])
        self.types.append(t)
        self.by_name[t["className"]] = t
        if "members" in t:
            self.ctx["members"][t["className"]] = t["members"]
        return t

    def helper_array(self, item):
        # "array of `X`": the unit's registered list of X, else an array type that is not
        # registered under an XML name.
        listed = self.by_name.get("Array_Of_" + item)
        if listed and listed.get("itemType") == item:
            return listed["className"]
        name = "Array_Of_%s_" % item
        if name not in self.helpers:
            self.helpers[name] = {"className": name, "xml": None, "ns": None, "category": "Array",
                                  "itemKind": "Class", "itemType": item, "registered": False}
        return name

    def records(self, header):
        # Every table with this header, in order.
        rows, rest = [], self.body
        while re.search("^" + header, rest, re.M):
            found = re.search("^" + header, rest, re.M)
            rows += table_after(rest[found.start():], header)
            rest = rest[found.end():]
        for r in rows:
            names = names_in(r[0])
            xm = re.match(r'"(\w+)" \((\w+)\)', r[1])
            ns = self.labels[xm.group(2) if xm else re.search(r"\((\w+)\)", r[1]).group(1)]
            base = unquote(r[2])
            category = "Class"
            if base == "ERemotableException":
                base, category = None, "Fault"
            elif base == "TRemotable":
                base = None
            members = iz_members(r[3], self.ctx)
            for name in names:
                self.add({"className": name, "xml": xm.group(1) if xm else name, "ns": ns, "base": base,
                          "category": category, "members": [dict(m) for m in members]})

    def enums(self, header, default_label=None, idents=None):
        """Enumerations of a table whose last column gives the values; idents maps a value to the
        identifier it has in the unit when the two differ."""
        for r in table_after(self.body, header):
            xm = re.match(r'"(\w+)"(?: \((\w+)\))?', r[1])
            values = re.findall(r'"([^"]+)"', r[-1])
            named = (idents or {}).get(unquote(r[0]), {})
            self.add({"className": unquote(r[0]), "xml": xm.group(1), "ns": self.labels[xm.group(2) or default_label],
                      "category": "Enum", "enum": [(named.get(v, v), v) for v in values]})

    def contents(self):
        """The message content classes: name -> (base, members)."""
        found = {}
        for r in table_after(self.body, r"\| content class \| base \| members"):
            base = unquote(r[1])
            for name in names_in(r[0]):
                found[name] = (None if base == "TRemotable" else base, iz_members(r[2], self.ctx))
                self.ctx["members"][name] = found[name][1]
        return found

    def messages(self):
        """(operation, request element, response element, item class of an array response)."""
        for r in table_after(self.body, r"\| operation \| request element \| response element"):
            resp = re.match(r"`(\w+)`(?:: array of `(\w+)`)?", r[2])
            yield unquote(r[0]), names_in(r[1])[0], resp.group(1), resp.group(2)

    def finish(self):
        for h in self.helpers.values():
            h["ns"] = self.cfg["ns"]
            self.add(h)
        for t in self.types:
            for m in t.get("members", []):
                if m["kind"] == "Pending":
                    ref = self.by_name[m["typeRef"]]
                    m["kind"] = {"Class": "Class", "Fault": "Class", "Enum": "Enum", "Array": "Array",
                                 "Alias": ref.get("itemKind", "String")}[ref["category"]]
                # Child elements are in no namespace; attributes and text keep their flags.
                if not self.cfg.get("qualified") and not set(m["flags"]) & {"mfAttribute", "mfText"} and \
                        "mfUnqualified" not in m["flags"] and t["className"] not in self.qualified_classes:
                    m["flags"].append("mfUnqualified")
                if "mfAttribute" in m["flags"] and "mfQualified" in m["flags"]:
                    m["ns"] = t["ns"]
                # Plain attributes are always written where the unit says so ("TRXID", 0 when unset).
                if self.cfg.get("attributes_always") and "mfAttribute" in m["flags"] and \
                        "mfOptional" not in m["flags"]:
                    m["presence"] = "Always"
        return self.types


def izibiz_unit(cfg, body):
    u = IzUnit(cfg, body)
    L = u.labels
    # The simple type of the media-type attribute.
    u.add({"className": "contentType", "xml": "contentType", "ns": L["M"], "category": "Alias", "itemKind": "String"})
    u.enums(r"\| type \| XML name \| values in order", "W")
    m = re.search(r"^Array types registered as XML types: (.*)\. The arrays", body, re.M)
    for name, item, strings, xml, label in re.findall(r"`(\w+)` \((?:items `(\w+)`, |(strings), )?(?:registered under "
                                                      r"the XML name \"(\w+)\", )?(\w+)\)", m.group(1)):
        item = item or (None if strings else name[len("Array_Of_"):])
        t = {"className": name, "xml": xml or name, "ns": L[label], "category": "Array"}
        t.update({"itemKind": "Class", "itemType": item} if item else {"itemKind": "String"})
        u.add(t)
    u.records(r"\| class \| XML name \(namespace\) \| base \| members \|")
    # Content classes first: the element classes derive from them.
    contents = u.contents()
    ops = []
    for op, request, response, item in u.messages():
        if op == "getApplicationResponse":
            gm = re.search(r"the content classes `(\w+)` \(member `(\w+)` string, optional\) and `(\w+)` \(member "
                           r"`(\w+)` string, optional\)", body)
            for cls, member, element in ((gm.group(1), gm.group(2), request), (gm.group(3), gm.group(4), response)):
                u.add({"className": cls, "xml": cls, "ns": L["G"], "serializeOptions": "xoLiteralParam",
                       "members": [{"prop": member, "kind": "String", "flags": ["mfOptional"]}]})
                u.add({"className": element, "xml": element, "ns": L["G"], "base": cls, "members": []})
            ops.append({"name": op, "params": [{"name": "response", "kind": "Class", "typeRef": request}],
                        "resultKind": "Class", "resultType": response, "returnName": None, "returnFlags": "0"})
            continue
        for element in (request, response) if not item else (request,):
            base, members = contents[element + "2"]
            u.add({"className": element + "2", "xml": element, "ns": L["W"], "base": base,
                   "serializeOptions": "xoLiteralParam", "members": members})
            u.add({"className": element, "xml": element, "ns": L["W"], "base": element + "2", "members": []})
        if item:
            u.add({"className": response + "2", "xml": response, "ns": L["W"], "category": "Array",
                   "itemKind": "Class", "itemType": item, "serializeOptions": "xoLiteralParam"})
            u.add({"className": response, "xml": response, "ns": L["W"], "category": "Array", "itemKind": "Class",
                   "itemType": item})
        ops.append({"name": op, "params": [{"name": "request", "kind": "Class", "typeRef": request}],
                    "resultKind": "Array" if item else "Class", "resultType": response, "returnName": None,
                    "returnFlags": "0"})
    return u.finish(), ops


def izibiz_arsiv_unit(cfg, body):
    u = IzUnit(cfg, body)
    L = u.labels
    # The simple types: "`SESSION_ID`, ..., `CLIENT_TXN_ID2` (XML name "CLIENT_TXN_ID", ...), `ERROR_CODE` (Integer)".
    m = re.search(r"^Simple types registered under their own XML names in namespace (\w+), each a string unless marked: "
                  r"(.*); and `(\w+)` \(string\) in namespace (\w+)\.$", body, re.M)
    for name, note in re.findall(r"`(\w+)`(?: \(([^)]*)\))?", m.group(2)):
        xml = re.match(r'XML name "(\w+)"', note or "")
        u.add({"className": name, "xml": xml.group(1) if xml else name, "ns": L[m.group(1)], "category": "Alias",
               "itemKind": "Int" if note == "Integer" else "String"})
    u.add({"className": m.group(3), "xml": m.group(3), "ns": L[m.group(4)], "category": "Alias", "itemKind": "String"})
    # Enumerations; DOC_TYPE's identifiers differ from its values.
    for r in table_after(body, r"\| type \| XML name \(namespace\) \| values in order"):
        xm = re.match(r'"(\w+)" \((\w+)\)', r[1])
        values = re.findall(r'"([^"]+)"', r[2].split("(the enumeration")[0])
        idents = names_in(r[2].split("(the enumeration")[1]) if "(the enumeration" in r[2] else values
        u.add({"className": unquote(r[0]), "xml": xm.group(1), "ns": L[xm.group(2)], "category": "Enum",
               "enum": list(zip(idents, values))})
    # Arrays: "`Array_Of_base64Binary` (M), ..., and in namespace A `Array_Of_DOCUMENT`, ..., `X` (items `Y`)".
    text = re.search(r"^Array types, each registered under its own name: (.*)\.$", body, re.M).group(1)
    head, tail = text.split(", and in namespace ")
    label_a, tail = tail.split(" ", 1)
    entries = [(n, None, lab) for n, lab in re.findall(r"`(\w+)` \((\w+)\)", head)]
    entries += [(n, item or None, label_a) for n, item in re.findall(r"`(\w+)`(?: \(items `(\w+)`\))?", tail)]
    for name, item, label in entries:
        item = item or name[len("Array_Of_"):]
        t = {"className": name, "xml": name, "ns": L[label], "category": "Array"}
        t.update({"itemKind": "String"} if item == "string" else {"itemKind": "Class", "itemType": item})
        u.add(t)
    u.records(r"\| class \| XML name \(namespace\) \| base \| members \|")
    # Signature records, registered and unused.
    sig = re.search(r"^Signature records, registered but used by no member or operation of this port: (.*)$", body, re.M)
    for name, label, members, element, element_label in re.findall(
            r"`(\w+)` \((\w+); (.*?)\)(?: with the element class `(\w+)` \((\w+)\) derived from it)?", sig.group(1)):
        u.add({"className": name, "xml": name, "ns": L[label], "members": iz_members(members, u.ctx)})
        if element:
            u.add({"className": element, "xml": element, "ns": L[element_label], "base": name, "members": []})
    # The messages: every request begins with the header, every response ends with the
    # return and the error records.
    ops = []
    for r in table_after(body, r"\| operation \| request element: members after"):
        op = unquote(r[0])
        rq = re.match(r"`(\w+)`: (.*)$", r[1])
        rs = re.match(r"`(\w+)`: (.*)$", r[2])
        after = None
        response_text = rs.group(2)
        tail = re.match(r"none; (.*), follows `ERROR_TYPE`$", response_text)
        if tail:
            response_text, after = "none", tail.group(1)
        request_members = [{"prop": "REQUEST_HEADER", "kind": "Class", "typeRef": "REQUEST_HEADERType", "flags": []}]
        request_members += iz_members(rq.group(2), u.ctx)
        response_members = iz_members(response_text, u.ctx) + iz_members(
            "`REQUEST_RETURN` `REQUEST_RETURNType`, optional; `ERROR_TYPE` `REQUEST_ERRORType`, optional", u.ctx)
        if after:
            response_members += iz_members(after, u.ctx)
        for element, members in ((rq.group(1), request_members), (rs.group(1), response_members)):
            u.add({"className": element + "2", "xml": element, "ns": L["A"], "serializeOptions": "xoLiteralParam",
                   "members": members})
            u.add({"className": element, "xml": element, "ns": L["A"], "base": element + "2", "members": []})
        ops.append({"name": op, "params": [{"name": "request", "kind": "Class", "typeRef": rq.group(1)}],
                    "resultKind": "Class", "resultType": rs.group(1), "returnName": None, "returnFlags": "0"})
    return u.finish(), ops


TK_KINDS = {"string": "String", "boolean": "Boolean", "int64": "Long", "integer": "Int", "txsdatetime": "DateTime",
            "tbytedynarray": "Base64"}


def turkkep_unit(cfg, body):
    u = IzUnit(cfg, body)
    # Identifiers that differ from their values: "`QuantityType` has the identifiers `Set_` and `Byte_` for the
    # values "Set" and "Byte"".
    m = re.search(r"`(\w+)` has the identifiers ((?:`\w+`(?: and )?)+) for the values ((?:\"\w+\"(?: and )?)+)", body)
    idents = {m.group(1): dict(zip(re.findall(r'"(\w+)"', m.group(3)), names_in(m.group(2))))}
    u.enums(r"\| type \| XML name \(namespace\) \| kind \| values in order", None, idents)
    m = re.search(r"^`(\w+)` \(XML name \"(\w+)\", namespace (\w+)\) is an enumeration of (\d+) values in this order: "
                  r"(.*)\.$", body, re.M)
    values = re.findall(r'"([^"]+)"', m.group(5))
    if len(values) != int(m.group(4)):
        sys.exit("%s: %d values, not %s" % (m.group(1), len(values), m.group(4)))
    u.add({"className": m.group(1), "xml": m.group(2), "ns": u.labels[m.group(3)], "category": "Enum",
           "enum": [(v, v) for v in values]})
    m = re.search(r"^Array types, each registered under its own name in namespace (\w+): (.*?); each holds", body, re.M)
    for name, strings in re.findall(r"`(\w+)`( \(strings\))?", m.group(2)):
        t = {"className": name, "xml": name, "ns": u.labels[m.group(1)], "category": "Array"}
        t.update({"itemKind": "String"} if strings else {"itemKind": "Class", "itemType": name[len("ArrayOf"):]})
        u.add(t)
    u.records(r"\| class \| XML name \(namespace\) \| base \| members \|")
    types = u.finish()
    by_name = {t["className"]: t for t in types}

    order = names_in(re.search(r"^The 58 operations in declaration order: (.*)\.$", body, re.M).group(1))
    unflagged = set(names_in(re.search(r"The result flag is optional for every result except those of (.*?), which "
                                       r"have no flag", body).group(1)))
    signature, desc = {}, {}
    previous = []
    for r in table_after(body, r"\| parameters \| operation: result"):
        text = r[0]
        params = []
        if text.startswith("the same six, then "):
            params = [dict(p) for p in previous[:6]]
            text = text[len("the same six, then "):]
        for piece in split_top(text):
            pm = re.match(r"`(\w+)` (`?\w+`?)$", piece.strip())
            kind_name = pm.group(2).strip("`")
            params.append({"name": pm.group(1), "ext": ext_name(pm.group(1)),
                           "kind": TK_KINDS.get(kind_name.lower()) or "Class", "typeRef": None
                           if kind_name.lower() in TK_KINDS else kind_name})
        previous = params
        for group in r[1].split("; "):
            gm = re.match(r"((?:`\w+`(?:, )?)+): (.*)$", group)
            result = gm.group(2).split(" (")[0]
            for op in names_in(gm.group(1)):
                signature[op] = params
                if result == "none":
                    desc[op] = {}
                    continue
                key = result.strip("`")
                if key.lower() in TK_KINDS:
                    kind, ref = TK_KINDS[key.lower()], None
                else:
                    kind = "Array" if by_name[key]["category"] == "Array" else "Class"
                    ref = key
                desc[op] = {"resultKind": kind, "resultType": ref, "returnName": op + "Result",
                            "returnFlags": "0" if op in unflagged else "mfOptional"}
    if set(order) != set(signature):
        sys.exit("operations differ: %s" % sorted(set(order) ^ set(signature)))
    ops = [dict({"name": op, "params": signature[op]}, **desc[op]) for op in order]
    return types, ops


ED_KINDS = {"guid": "Guid", "boolean": "Boolean", "byte": "Int", "integer": "Int", "txsdatetime": "DateTime",
            "txsdecimal": "Decimal", "tbytedynarray": "Base64"}


def edoksis_unit(cfg, body):
    ns = cfg["ns"]
    types = [{"className": "guid", "xml": "guid", "ns": MS_TYPES, "category": "Alias", "itemKind": "String"}]
    lists = names_in(re.search(r"^- The 26 list types: (.*)\.$", body, re.M).group(1))
    for name in lists:
        item = name[len("ArrayOf"):]
        t = {"className": name, "xml": name, "ns": ns, "category": "Array"}
        t.update({"itemKind": "String"} if item == "String" else {"itemKind": "Class", "itemType": item})
        types.append(t)
    classes = body.split("- The 78 classes,")[1].split("**Interfaces**")[0]
    count = 0
    for line in classes.split("\n"):
        m = re.match(r"^- `(\w+)`(?: \(base `(\w+)`\))?: (.*)$", line)
        if not m:
            continue
        count += 1
        name, base, text = m.groups()
        members = []
        if not text.startswith("no own properties"):
            for piece in text.split("; "):
                pm = re.match(r"`(\w+)`(?: \((.*)\))?$", piece.strip())
                prop, note = pm.group(1), pm.group(2) or ""
                mem = {"prop": prop, "xml": ext_name(prop), "kind": "String", "typeRef": None, "flags": [],
                       "itemName": None}
                words = [w.strip() for w in split_top(note)] if note else []
                first = words[0] if words else ""
                if first.startswith("list of"):
                    item = names_in(first)[0] if "`" in first else "String"
                    mem.update(kind="Array", typeRef="ArrayOf" + item, itemName=item if item != "String" else "string")
                elif first.strip("`").lower() in ED_KINDS:
                    mem["kind"] = ED_KINDS[first.strip("`").lower()]
                    if mem["kind"] == "Guid":
                        mem["typeRef"] = "guid"
                elif first.startswith("`"):
                    mem.update(kind="Class", typeRef=first.strip("`"))
                for w in words:
                    x = re.match(r'XML name "(\w+)"', w)
                    if x:
                        mem["xml"] = x.group(1)
                # Strings, objects and lists are optional; the other kinds always written,
                # nillable where marked.
                if mem["kind"] in ("String", "Class", "Array"):
                    mem["flags"] = ["mfOptional"]
                elif "nillable" in words:
                    mem["flags"] = ["mfNillable"]
                members.append(mem)
        types.append({"className": name, "xml": name, "ns": ns, "base": base, "category": "Class",
                      "members": members})
    if count != 78:
        sys.exit("eDoksis: %d classes" % count)
    ops = []
    for r in table_after(body, r"\| operation \| meaning of the name \| input `Girdi` \| result"):
        op = unquote(r[0])
        ops.append({"name": op, "params": [{"name": "Girdi", "kind": "Class", "typeRef": unquote(r[2])}],
                    "resultKind": "Class", "resultType": unquote(r[3]), "returnName": op + "Result",
                    "returnFlags": "mfOptional"})
    return types, ops


def edm_unit(cfg, body):
    cfg = dict(cfg, attributes_always=True)
    u = IzUnit(cfg, body)
    L = u.labels
    m = re.search(r"except the members of (.*?), whose child elements are qualified", body)
    u.qualified_classes = set(names_in(m.group(1)))
    # The currency codes are listed in prose; TRY_ stands for "TRY".
    codes = re.search(r"^The values of `(\w+)`, in this order: (.*?)\. The member for (\w+) is `(\w+)`", body, re.M)
    for r in table_after(body, r"\| type \| XML name \(namespace\) \| values in order"):
        xm = re.match(r'"(\w+)" \((\w+)\)', r[1])
        name = unquote(r[0])
        if name == codes.group(1):
            values = [v.strip() for v in codes.group(2).split(",")]
            if len(values) != 169:
                sys.exit("%s: %d codes" % (name, len(values)))
            enum = [(codes.group(4) if v == codes.group(3) else v, v) for v in values]
        else:
            enum = [(v, v) for v in re.findall(r'"([^"]+)"', r[2])]
        u.add({"className": name, "xml": xm.group(1), "ns": L[xm.group(2)], "category": "Enum", "enum": enum})
    arrays = body.split("Array types registered as XML types (16;")[1].split("**Interfaces**")[0]
    for name, item, strings, xml, label, option in re.findall(
            r"`(\w+)` \((?:items `(\w+)`|(strings))(?:, registered under the XML name \"(\w+)\")?, (\w+)(?:, `(\w+)`)?\)",
            arrays):
        t = {"className": name, "xml": xml or name, "ns": L[label], "category": "Array"}
        t.update({"itemKind": "String"} if strings else {"itemKind": "Class", "itemType": item})
        if option:
            t["serializeOptions"] = option
        u.add(t)
    m = re.search(r"the five arrays that are response bodies, each registered under its own name in (\w+) with no "
                  r"serialization option: (.*);?$", arrays, re.M)
    for name, item in re.findall(r"`(\w+)` \(items `(\w+)`\)", m.group(2)):
        u.add({"className": name, "xml": name, "ns": L[m.group(1)], "category": "Array", "itemKind": "Class",
               "itemType": item})
    u.records(r"\| class \| XML name \(namespace\) \| base \| members \|")
    # currencyID travels in the code list's namespace.
    nm = re.search(r"`Namespace` with namespace (\w+) for the attribute `(\w+)` of `(\w+)`", body)
    contents = u.contents()
    ops = []
    for op, request, response, item in u.messages():
        if op == "getApplicationResponse":
            for element, cls in ((request, "getAppRespRequestType"), (response, "getAppRespResponseType")):
                u.add({"className": cls, "xml": cls, "ns": L["G"], "serializeOptions": "xoLiteralParam",
                       "members": contents[cls][1]})
                u.add({"className": element, "xml": element, "ns": L["G"], "base": cls, "members": []})
        else:
            for element in (request, response) if not item else (request,):
                base, members = contents[element + "2"]
                u.add({"className": element + "2", "xml": element, "ns": L["T"], "base": base,
                       "serializeOptions": "xoLiteralParam", "members": members})
                u.add({"className": element, "xml": element, "ns": L["T"], "base": element + "2", "members": []})
        ops.append({"name": op, "params": [{"name": request, "kind": "Class", "typeRef": request}],
                    "resultKind": "Array" if item else "Class", "resultType": response, "returnName": None,
                    "returnFlags": "0"})
    types = u.finish()
    for t in types:
        if t["className"] == nm.group(3):
            for mem in t["members"]:
                if mem["prop"] == nm.group(2):
                    mem["ns"] = L[nm.group(1)]
    return types, ops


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
                ("typeRef", "typeRef", c_str), ("flags", "flags", str), ("ns", "ns", c_str),
                ("itemName", "itemName", c_str)]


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
        if t.get("serializeOptions"):
            fields.append(".serializeOptions = %s" % t["serializeOptions"])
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
                if op.get("resultNs"):
                    fields.append(".resultNs = %s" % c_str(op["resultNs"]))
            out.append("    {%s}," % ", ".join(fields))
        out.append("};")
        out.append("")
        if cfg.get("faults"):
            out.append("constexpr const char* kFaults[] = {%s};" % ", ".join(c_str(f) for f in cfg["faults"]))
        if cfg.get("headers"):
            out.append("constexpr HeaderBindingDesc kHeaders[] = {%s};" % ", ".join(
                "{%s, %s, %s}" % tuple(c_str(x) for x in h) for h in cfg["headers"]))
        out.append("constexpr PortDesc kPorts[] = {{")
        out.append("    .name = %s," % c_str(cfg["port"]))
        out.append("    .ns = %s," % c_str(cfg["ns"]))
        out.append("    .encoding = %s," % c_str(cfg.get("encoding", "utf-8")))
        out.append("    .actionTemplate = %s," % c_str(cfg["action"]))
        out.append("    .invokeOptions = %s," % cfg.get("invoke", "ioDocument"))
        out.append("    .ops = kOps,")
        if cfg.get("headers"):
            out.append("    .headers = kHeaders,")
        if cfg.get("faults"):
            out.append("    .faults = kFaults,")
        a = cfg.get("address")   # a port that no client of the program calls has none
        if a:
            out.append("    .address = {.section = %s, .key = %s, .defaultValue = %s, .path = %s, .wsdlSuffix = %s," %
                       tuple(c_str(x) for x in a[:5]))
            out.append("                .serviceName = %s, .portName = %s}," % (c_str(a[5]), c_str(a[6])))
        for extra in cfg.get("empty_ports", []):
            out.append("}, {")
            out.append("    .name = %s," % c_str(extra))
            out.append("    .ns = %s," % c_str(cfg["ns"]))
            out.append("    .encoding = %s," % c_str(cfg.get("encoding", "utf-8")))
        out.append("}};")
    out.append("")
    out.append("} // namespace")
    out.append("")
    ports = ", .ports = kPorts" if ops else ""
    out.append("extern const UnitDesc k%sUnit{.name = %s, .types = kTypes%s};" % (unit, c_str(unit), ports))
    out.append("")
    out.append("} // namespace soap")
    return "\n".join(out) + "\n"


# How a unit's text is read: the first key its entry in UNITS sets; plain .NET services
# otherwise.
BUILDERS = [("headers_table", header_unit), ("edm", edm_unit), ("edoksis", edoksis_unit), ("turkkep", turkkep_unit),
            ("izibiz_arsiv", izibiz_arsiv_unit), ("izibiz", izibiz_unit), ("ingbank", ingbank_unit),
            ("link", link_unit), ("kocsistem", kocsistem_unit), ("cybersoft_arsiv", cybersoft_arsiv_unit),
            ("cybersoft", cybersoft_unit), ("holder_header", holder_header_unit), ("contract", contract_unit)]


def build_unit(cfg, body):
    for key, builder in BUILDERS:
        if cfg.get(key):
            return builder(cfg, body)
    return net_unit(cfg, body)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    text = open(sys.argv[1], encoding="utf-8").read() + "\n# end\n"
    here = os.path.dirname(os.path.abspath(__file__))
    for cfg in UNITS:
        if cfg.get("invoice_model"):
            types, ops = invoice_model_unit.build(cfg, text, section)
        else:
            types, ops = build_unit(cfg, section(text, cfg["title"]))
        path = os.path.join(here, "%sTables.cpp" % cfg["unit"])
        with open(path, "w", encoding="utf-8") as f:
            f.write(emit(cfg, types, ops))
        print("%s: %d types, %d operations" % (path, len(types), len(ops)))


if __name__ == "__main__":
    main()
