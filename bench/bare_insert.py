#!/usr/bin/python3
"""The floor a save is measured against: the same rows inserted by a bare script into the same table, in one
transaction, with nothing else done (bench/save_vs_bare.sh times it next to the registrar as a whole process).

    bare_insert.py SQLITE_FILE CSV [TABLE COLUMNS]

CSV holds the columns COLUMNS of TABLE (by default stuscore's tongyibianhao … upIp), \\N meaning NULL. The
connection is set up as the registrar sets up its own (WAL, synchronous=FULL), so both sides pay for the same
durability.
"""
import csv, sqlite3, sys

table = sys.argv[3] if len(sys.argv) > 3 else "stuscore"
columns = sys.argv[4] if len(sys.argv) > 4 else \
    "tongyibianhao,Years,grade,class,Number,Uname,jifen,sex,TestName,subject,score,iorder,upname,upIp"

db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=FULL")
with open(sys.argv[2], encoding="utf-8", newline="") as f:
    rows = [[None if v == "\\N" else v for v in r] for r in csv.reader(f)]
width = len(columns.split(","))
db.execute("BEGIN IMMEDIATE")
db.executemany(f"insert into {table} ({columns}) values ({','.join('?' * width)})", rows)
db.execute("COMMIT")
db.close()
