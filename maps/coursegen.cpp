// Writes the generated course of every map into a folder (maps/data):
//     airstrafe-coursegen maps/data
#include "maps/CourseGenerator.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"

#include <fstream>
#include <iostream>
#include <string>

// Returns 0 on success or help, 1 when a file cannot be written and 2 for a wrong argument count.
// A failure stops the loop, and the files written before it stay.
int main(int argc, char** argv) {
    const std::string usage =
        "usage: airstrafe-coursegen OUTPUT_FOLDER\n"
        "Writes the generated course of every catalogue map as OUTPUT_FOLDER/<scene>.json\n"
        "(the shipped courses live in maps/data).\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << usage;
        return 2;
    }
    std::string dir = argv[1];
    for (std::string_view name : scenes::kMapNames) {
        std::string path = dir + "/" + std::string(name) + ".json";
        // Binary mode keeps line ends the same on every platform, so regenerated files compare
        // equal. The stream creates no folders, so dir must exist.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << scenes::writeMap(maps::generateCourse(std::string(name)));
        // A failed open leaves the stream failed, so this test covers it too.
        if (!out) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
    }
    std::cout << "wrote " << scenes::kMapNames.size() << " courses to " << dir << "\n";
    return 0;
}
