// imagebuilder KIND OUT [key=value...]   builds one image
// imagebuilder samples FOLDER            builds the bundled samples
#include <filesystem>
#include <iostream>

#include "common/file_layer.h"
#include "generators.h"

namespace {

// The caller chooses stream and status: help that was asked for goes to standard output with 0, a
// wrong command line to standard error with 64. The kinds are read from the generator list, so a
// newly registered generator is listed without a change here.
int Usage(std::ostream& out, int status) {
    out << "Usage: imagebuilder KIND OUT [key=value...]\n"
           "       imagebuilder samples FOLDER\n\nKinds:\n";
    for (const auto& generator : imagebuilder::Generators())
        out << "  " << generator.name << "  " << generator.help << '\n';
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) return Usage(std::cout, 0);
    // Past this test args[1] exists for both forms, so a lone "samples" ends here too.
    if (args.size() < 2) return Usage(std::cerr, 64);
    // An exception from parsing, building or writing ends as one line on standard error and status
    // 1.
    try {
        if (args[0] == "samples") {
            std::filesystem::create_directories(common::ToPath(args[1]));
            for (const auto& sample : imagebuilder::Samples()) {
                const auto* generator = imagebuilder::FindGenerator(sample.generator);
                const std::string name = args[1] + "/" + sample.fileName;
                imagebuilder::WriteFile(name, generator->build(sample.params));
                std::cout << name << '\n';
            }
            return 0;
        }
        const auto* generator = imagebuilder::FindGenerator(args[0]);
        if (!generator) {
            std::cerr << "imagebuilder: unknown kind " << args[0] << '\n';
            return Usage(std::cerr, 64);
        }
        // The key=value words start at the third argument; with only KIND and OUT the range is
        // empty.
        const auto params = imagebuilder::Params::Parse({args.begin() + 2, args.end()});
        // The image is built before WriteFile is entered, so a build that throws leaves OUT
        // untouched.
        imagebuilder::WriteFile(args[1], generator->build(params));
    } catch (const std::exception& error) {
        std::cerr << "imagebuilder: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
