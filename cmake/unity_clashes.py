#!/usr/bin/env python3
"""Lists the sources that cannot share a unity batch with the rest of their
target: two sources of one target that define the same name at namespace
scope (a file-local function, type, constant or macro) clash once a batch
holds both. Reads the unity files and compile commands of a configured build
folder (VELKOR_UNITY=ON) and prints, for every clash not yet excluded, the
later source and the name, then the lines to add to
cmake/UnityExclusions.cmake.

    python3 cmake/unity_clashes.py <build folder>

A source with a using-directive at file scope also counts where the target's
sources direct more than one namespace. The scan is textual and errs on the
side of listing: an overload of the same name in two sources also counts."""
import collections
import json
import os
import re
import sys

KEYWORDS = set(
    "if for while switch return sizeof alignof decltype static_assert operator template typename "
    "const constexpr static inline struct class enum union using namespace void int unsigned signed "
    "char bool float double long short auto".split())


def strip(text):
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    text = re.sub(r'R"(\w*)\((.*?)\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    return re.sub(r"'(\\.|[^'\\\n])*'", "''", text)


def declared_name(statement, out):
    s = re.sub(r"\s+", " ", statement).strip()
    if not s or s.startswith("using namespace") or s.startswith("namespace"):
        return
    m = re.match(r"^using (\w+) =", s)
    if m:
        out.add(m.group(1))
        return
    s = re.sub(r"^template ?<.*?> ?", "", s)
    m = re.match(r"^(?:typedef .* )?(?:struct|class|enum(?: class)?|union) (\w+)", s)
    if m and "(" not in s.split(m.group(1))[0]:
        out.add(m.group(1))
        return
    paren, equals = s.find("("), s.find("=")
    if paren >= 0 and (equals < 0 or paren < equals):
        head = s[:paren].rstrip()
        m = re.search(r"([\w:~]+)$", head)
        if m and "::" not in m.group(1) and m.group(1) not in KEYWORDS and head.strip() != m.group(1):
            out.add(m.group(1))
        return
    head = re.sub(r"\[.*", "", s[:equals] if equals >= 0 else s).strip()
    m = re.search(r"(\w+)\s*(\{.*)?$", head)
    if m and m.group(1) not in KEYWORDS and " " in head and "::" not in head.split()[-1]:
        out.add(m.group(1))


def names(path):
    """The names a source declares at namespace scope, and its macros."""
    text = strip(open(path, errors="replace").read())
    out = {"#" + m.group(1) for m in re.finditer(r"^\s*#\s*define\s+(\w+)", text, re.M)}
    text = re.sub(r"^\s*#[^\n]*", "", text, flags=re.M)
    braces = []  # True for a namespace's brace
    statement = ""
    for token in re.finditer(r"[{};]|[^{};]+", text):
        t = token.group(0)
        at_namespace_scope = all(braces)
        if t == "{":
            s = statement.strip()
            opens_namespace = bool(re.search(r"\bnamespace\b[\w:\s]*$", s) or re.search(r'extern\s*""\s*$', s))
            if at_namespace_scope and not opens_namespace:
                declared_name(s, out)
            braces.append(opens_namespace)
            statement = ""
        elif t == "}":
            if braces:
                braces.pop()
            statement = ""
        elif t == ";":
            if at_namespace_scope:
                declared_name(statement, out)
            statement = ""
        else:
            statement += t
    return out


def directives(path):
    """The namespaces a source names in using-directives: at file scope, and
    anywhere."""
    at_file_scope, anywhere = set(), set()
    for line in strip(open(path, errors="replace").read()).split("\n"):
        m = re.match(r"^(\s*)using namespace ([\w:]+)\s*;", line)
        if m:
            anywhere.add(m.group(2))
            if not m.group(1):
                at_file_scope.add(m.group(2))
    return at_file_scope, anywhere


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    commands = json.load(open(os.path.join(build, "compile_commands.json")))
    batched = collections.defaultdict(list)
    for entry in commands:
        m = re.search(r"CMakeFiles/([^/]+)\.dir/", entry["command"])
        if m and "/Unity/unity_" in entry["file"]:
            for line in open(entry["file"]):
                include = re.match(r'#include "(.*)"', line)
                if include:
                    batched[m.group(1)].append(include.group(1))
    clashes = []
    for target, sources in sorted(batched.items()):
        # A file-scope using-directive reaches the sources after it in the
        # batch; where a target's sources direct more than one namespace, a
        # name the namespaces share becomes ambiguous.
        directed = {source: directives(source) for source in sources}
        namespaces = set().union(*(anywhere for _, anywhere in directed.values()))
        kept = []
        declared = {}
        for source in sources:
            if len(namespaces) > 1 and directed[source][0]:
                clashes.append(os.path.relpath(source, root))
                print(f"{target}: {os.path.relpath(source, root)} directs "
                      f"{', '.join(sorted(directed[source][0]))} at file scope among {len(namespaces)} namespaces")
                continue
            mine = names(source)
            clash = next((n for n in sorted(mine) if n in declared), None)
            if clash:
                clashes.append(os.path.relpath(source, root))
                print(f"{target}: {os.path.relpath(source, root)} declares {clash.lstrip('#')} "
                      f"as {os.path.relpath(declared[clash], root)} does")
                continue
            kept.append(source)
            for n in mine:
                declared[n] = source
    if clashes:
        print("\nadd to VELKOR_UNITY_EXCLUDED in cmake/UnityExclusions.cmake:")
        for path in sorted(set(clashes)):
            print("  " + path)
    else:
        print("no clashes")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
