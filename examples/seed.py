#!/usr/bin/python3
# Puts the rows the example request needs before it runs into a fresh data
# directory: the billing provider, the X12 837 transaction configuration of
# its contract with the first carrier (logon and password of the
# transmission), and that contract's transmission script template. The
# conversion adds the patients, carriers, contracts and claims itself.
#
#   /usr/bin/python3 seed.py DATA-DIRECTORY
#
# The tables' indexes are rebuilt afterwards (zqk4m520
# --create-data-directory), since this script writes the tables only.
import sys
import dbf

data = sys.argv[1]


def append(table, **fields):
    t = dbf.Table(f"{data}/{table}.dbf")
    t.open(dbf.READ_WRITE)
    t.append({name.lower(): value for name, value in fields.items()})
    t.close()


append("qdb010", QDB01A="P0000001", QDB01B="SPRINGFIELD FAMILY PRACTICE", QDB01C="100 MAIN ST",
       QDB01E="SPRINGFIELD", QDB01F="IL", QDB01G="627011234", QDB01I="2175550100", QDB01K="371234567",
       QDB01Q="207Q00000X", QDB01V="1234567893", QDB01M="A", QDB01N="A")

# The provider's contract with the carrier the conversion adds
# (I0000001 ACME HEALTH PLAN; the conversion keeps contracts that are
# already there): the provider's id at the carrier, the submitter
# (QDB02E), its contact, the receiver (QDB02T).
for carrier, provider_id, receiver, kind in (("I0000001", "SFP-ACME-77", "ACMEHEALTH", "I"),):
    append("qdb020", QDB02A="P0000001" + carrier, QDB02B=provider_id, QDB02C="A", QDB02D=kind,
           QDB02E="SPRINGFIELDFP", QDB02F="A", QDB02G="C", QDB02H="A", QDB02I="F",
           QDB02K="SPRINGFIELD FAMILY PRACTICE", QDB02L="100 MAIN ST", QDB02N="SPRINGFIELD",
           QDB02O="IL", QDB02P="62701", QDB02Q="2175550100", QDB02R="BILLING OFFICE", QDB02T=receiver)

# The 837 configuration of contract P0000001 + I0000001 (the first carrier
# the conversion adds): sender and receiver ids, and the logon and password
# that only the expanded transmission script holds.
append("qdb660", QDB66A="P0000001I0000001AB", QDB66B="F", QDB66C="SPRINGFIELDFP", QDB66D="ACMEHEALTH",
       QDB66F="ACME01", QDB66G="SFP-SUBMIT", QDB66H="example-password", QDB66I="18005550123",
       QDB66J="https://edi.example.com/upload")

# The transmission script template of that contract: text lines under the
# contract's script key, numbered in 4 characters, ended by line 9999.
script = [
    "; upload of the X12 837 claims",
    "CONNECT $URL",
    "LOGIN $LOGON",
    "PASSWORD $PASSWORD",
    "PUT $SENDFILE CLAIMS.837",
    "GET $RECEIVEFILE",
    "LOG SENT ON $#DATE()",
    "LOG SENT AT $#TIME()",
    "DISCONNECT",
]
key = "P0000001I0000001I"
for n, line in enumerate(script, 1):
    append("qdb360", QDB36A=key + str(n).rjust(4), QDB36B=line)
append("qdb360", QDB36A=key + "9999", QDB36B="")
