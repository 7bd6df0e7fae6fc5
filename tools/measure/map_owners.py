"""Reads `perf script -F tid,event,trace,sym` of the mmap, mmap-return and munmap events and
prints, for each mapping named in the file given ("start-end resident-kB" a line), the blocks
mapped inside it that were never unmapped, grouped by the first frames of the program's own
code in the stack that mapped them."""
import collections
import re
import sys

EVENT = re.compile(r"\s*(\d+)\s+syscalls:(sys_enter_mmap|sys_exit_mmap|sys_enter_munmap):\s*(.*)")
# Frames of the C library and of the allocator say nothing about the owner.
PLUMBING = re.compile(r"mmap|malloc|sysmalloc|operator new|allocat|_Vector_base|vector<|tls_get_addr|calloc")


def records(lines):
    record = None
    for line in lines:
        match = EVENT.match(line)
        if match:
            if record:
                yield record
            record = {"tid": match.group(1), "event": match.group(2), "trace": match.group(3), "stack": []}
        elif record and line.strip():
            record["stack"].append(line.strip())
    if record:
        yield record


def owner(stack):
    frames = []
    for frame in stack:
        name = frame.split(" ", 1)[1] if " " in frame else frame
        name = name.replace(" (inlined)", "")
        if PLUMBING.search(name) or (frames and frames[-1] == name):
            continue
        frames.append(name)
        if len(frames) == 3:
            break
    return " < ".join(frames) or "(no stack)"


def main():
    wanted = []
    with open(sys.argv[1]) as listing:
        for line in listing:
            span, kilobytes = line.split()
            start, end = (int(part, 16) for part in span.split("-"))
            wanted.append((start, end, int(kilobytes)))
    asked = {}
    mapped = {}
    for record in records(sys.stdin):
        if record["event"] == "sys_enter_mmap":
            length = re.search(r"len: (0x[0-9a-f]+)", record["trace"])
            asked[record["tid"]] = (int(length.group(1), 16), record["stack"])
        elif record["event"] == "sys_exit_mmap" and record["tid"] in asked:
            address = re.search(r"(0x[0-9a-f]+)", record["trace"])
            length, stack = asked.pop(record["tid"])
            if address:
                mapped[int(address.group(1), 16)] = (length, stack)
        elif record["event"] == "sys_enter_munmap":
            address = re.search(r"addr: (0x[0-9a-f]+)", record["trace"])
            if address:
                mapped.pop(int(address.group(1), 16), None)
    for start, end, kilobytes in wanted:
        print(f"{start:x}-{end:x}: {kilobytes} kB resident")
        owners = collections.Counter()
        for address, (length, stack) in mapped.items():
            if address < end and address + length > start:
                owners[owner(stack)] += length
        for name, size in owners.most_common(6):
            print(f"  {size // 1024:8d} kB  {name}")
        if not owners:
            print("         (no block of its own: an arena, a stack or a map made before the recording)")


main()
