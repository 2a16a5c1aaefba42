// palvorin-adis: "check FILE..." prints "file:line:column: problem" for every
// fault of ADIS files; exit status 1 when there was any, 2 on a usage error.
#include <iostream>
#include <string>
#include <vector>

#include "export/adis_check.h"
#include "platform/codec.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2 || args[0] != "check") {
        std::cerr << "Aufruf: palvorin-adis check DATEI...\n";
        return 2;
    }
    bool faults = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& file = args[i];
        std::string bytes;
        try {
            bytes = palvorin::platform::readFileBytes(file);
        } catch (const std::exception& e) {
            std::cout << file << ":0:0: Datei kann nicht gelesen werden: " << e.what() << "\n";
            faults = true;
            continue;
        }
        for (const auto& p : palvorin::exporting::checkAdis(bytes)) {
            std::cout << file << ":" << p.line << ":" << p.column << ": " << p.text << "\n";
            faults = true;
        }
    }
    return faults ? 1 : 0;
}
