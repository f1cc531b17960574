// The `kvex` program.
#include <iostream>
#include <string>
#include <vector>

#include "cli/kvex.h"
#include "platform/platform_system.h"
#ifdef KVEX_WITH_PDF
#include "platform/pdf/pdf_writer.h"
#endif

int main(int argc, char** argv) {
    // Installed before the command line runs, so that a Ctrl-C early in a command is already taken
    // as a stop request.
    kvex::InstallKvexSignalHandlers();
#ifdef KVEX_WITH_PDF
    kvex::InstallDocumentWriter(&kvex::WritePdf);
#endif
    std::vector<std::string> args(argv, argv + argc);
    return kvex::RunKvex(args, std::cout, std::cerr);
}
