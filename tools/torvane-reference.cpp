// torvane-reference: prints the reference of the project format (docs/project-format.md),
// written from the built-in command schema.

#include <cstdio>
#include <exception>

#include "FormatReference.hpp"
#include "engine/IntelliSense.hpp"

int main()
{
    try {
        const auto schema = torvane::IntelliSense::GetSchema();
        std::fputs(torvane::FormatReference::write(*schema).c_str(), stdout);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "torvane-reference: %s\n", error.what());
        return 1;
    }
}
