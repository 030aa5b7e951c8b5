// Writes the generated course of every map into a folder (maps/data):
//     airstrafe-coursegen maps/data
#include "maps/CourseGenerator.h"
#include "scenes/MapLoader.h"
#include "scenes/MapNames.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: airstrafe-coursegen OUTPUT_FOLDER\n";
        return 2;
    }
    std::string dir = argv[1];
    for (std::string_view name : scenes::kMapNames) {
        std::string path = dir + "/" + std::string(name) + ".json";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << scenes::writeMap(maps::generateCourse(std::string(name)));
        if (!out) {
            std::cerr << path << ": cannot be written\n";
            return 1;
        }
    }
    std::cout << "wrote " << scenes::kMapNames.size() << " courses to " << dir << "\n";
    return 0;
}
