// vpak: builds a pack file from a folder, or appends a pack to a program.
//   vpak <folder> <out.pak>
//   vpak --append <program> <pack>
#include "tools/pack/PackWriter.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::strcmp(argv[1], "--append") == 0) {
            VelkorTools::AppendPack(argv[2], argv[3]);
            return 0;
        }
        if (argc == 3 && argv[1][0] != '-') {
            VelkorTools::WritePackFromFolder(argv[1], argv[2]);
            return 0;
        }
        std::fprintf(stderr, "usage: vpak <folder> <out.pak>\n       vpak --append <program> <pack>\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vpak: %s\n", error.what());
        return 1;
    }
}
