// make_sprite_movement <description.txt> <output file>
// Writes a sprite movement file from lines of "x y width height".
#include "tools/sprites/SpriteMovementWriter.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

// Exits with 2 for a wrong argument count and 1 when reading, parsing or writing fails.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_sprite_movement <description.txt> <output file>\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    // An empty input file sets the fail bit on `text`, as no characters are inserted, but str()
    // still returns an empty string.
    text << input.rdbuf();
    try {
        // The bytes are complete before the output is opened, so a bad description leaves an
        // existing output file untouched.
        const std::string bytes = tools::sprites::EncodeSpriteMovement(tools::sprites::ParseMovementDescription(text.str()));
        std::ofstream output(argv[2], std::ios::binary);
        output.write(bytes.data(), std::streamsize(bytes.size()));
        if (!output) {
            std::cerr << "cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::invalid_argument& error) {
        std::cerr << argv[1] << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
