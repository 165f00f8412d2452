#pragma once
// A root of its own for runs of the simulator by tests and benchmarks: in folder
// dir, a hard link to the build's binary (a copy where no link can be made)
// with an empty "Contents" beside it, which the simulator takes as its file
// system root. So they neither read nor change the state a user's run keeps in
// build/Contents. Header-only, so a benchmark can use it without test libraries.
#include <filesystem>
#include <string>

// The path of the binary to run, or empty when the root cannot be made.
inline std::string QxSim_MakeRootIn(const std::string& dir, const std::string& binary) {
    std::error_code ec;
    std::filesystem::create_directories(dir + "/Contents", ec);
    if (ec) {
        return std::string();
    }
    // The system application's own views (switcher, popups, widget tray) come
    // with the build, as the "sim" script gives them to a user's run: hard
    // links where they can be made.
    for (const char* folder : {"switcher", "popups", "widget_tray", "qxos5", "shared"}) {
        const std::filesystem::path built = std::filesystem::path(binary).parent_path() / "Resources" / folder;
        if (!std::filesystem::is_directory(built, ec)) {
            ec.clear();
            continue;
        }
        const std::filesystem::path into = std::filesystem::path(dir) / "Contents" / "Resources" / folder;
        std::filesystem::create_directories(into, ec);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(built, ec)) {
            const std::filesystem::path to = into / std::filesystem::relative(entry.path(), built, ec);
            if (entry.is_directory(ec)) {
                std::filesystem::create_directories(to, ec);
                continue;
            }
            std::filesystem::remove(to, ec);
            std::filesystem::create_hard_link(entry.path(), to, ec);
            if (ec) {
                ec.clear();
                std::filesystem::copy_file(entry.path(), to, ec);
            }
        }
        ec.clear();
    }
    const std::string copy = dir + "/quorix-sim";
    std::filesystem::remove(copy, ec);
    std::filesystem::create_hard_link(binary, copy, ec);
    if (ec) {
        ec.clear();
        std::filesystem::copy_file(binary, copy, ec);
        if (ec) {
            return std::string();
        }
    }
    return copy;
}
