/*
 * Runs one test class out of the many linked into a program. Each test file adds its runner to the
 * registry during static initialisation, before main() looks up the name given as first argument.
 */
#include "test_program.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, velmo::testing::TestRun>& registry() {
    // A local static is built on first use, so registrations from other files work whatever order
    // their static objects are initialised in.
    static std::map<std::string, velmo::testing::TestRun> tests;
    return tests;
}

void listTests(FILE* out) {
    for (const auto& [name, run] : registry()) std::fprintf(out, "  %s\n", name.c_str());
}

}  // namespace

bool velmo::testing::registerTest(const char* file, TestRun run) {
    std::string name(file);
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    // emplace() leaves an existing entry alone, so the first runner of a name stays.
    const bool added = registry().emplace(name, run).second;
    if (!added) std::fprintf(stderr, "test program: %s is registered twice\n", name.c_str());
    return added;
}

// argv[1] names the test; the rest are QtTest's options, handed to the test as if they were
// its program's own.
int main(int argc, char** argv) {
    // Asking for the list succeeds with 0 on stdout; giving no name is a usage error, 2 on stderr.
    if (argc < 2 || std::strcmp(argv[1], "--list") == 0) {
        std::fprintf(argc < 2 ? stderr : stdout, "usage: %s <test> [QtTest options]; tests:\n",
                     argv[0]);
        listTests(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const auto found = registry().find(argv[1]);
    if (found == registry().end()) {
        std::fprintf(stderr, "%s: no test named %s; tests:\n", argv[0], argv[1]);
        listTests(stderr);
        return 2;
    }
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    // Counted before the closing null, as argc is: "tests_core tst_api_service -v2" passes
    // {"tests_core", "-v2"} and 2.
    const int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    return found->second(count, arguments.data());
}
