#!/usr/bin/env python3
"""Writes a broken PDB as a mod's broken download or a wrong file leaves one beside its DLL:
break-pdb.py KIND GOOD_PDB OUT, KIND one of
  random  bytes of no PDB, as many as the good one has (the same bytes on every build);
  head    the MSF 7.00 magic with a head of absurd values (block size, count, directory);
  third   the good PDB's first third, as a download cut short leaves it."""
import random
import struct
import sys

kind, good_path, out_path = sys.argv[1:4]
with open(good_path, "rb") as good_file:
    good = good_file.read()
if kind == "random":
    broken = random.Random(25).randbytes(len(good))
elif kind == "head":
    # Block size 3000, 7 free-map blocks, a count, a directory size and map far beyond the file.
    broken = good[:32] + struct.pack("<6I", 3000, 7, 0x7FFFFFFF, 0xFFFFFFF0, 0, 0x7FFFFFF0) + good[56:]
elif kind == "third":
    broken = good[: len(good) // 3]
else:
    sys.exit("unknown kind " + kind)
with open(out_path, "wb") as out_file:
    out_file.write(broken)
