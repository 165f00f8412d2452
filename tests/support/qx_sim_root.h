#pragma once
// A root of its own for runs of the simulator by tests and benchmarks: in folder
// dir, a hard link to the build's binary (a copy where no link can be made)
// with a "Contents" beside it that holds only the resource tree "./sim" lays
// out, which the simulator takes as its file system root. So they neither read
// nor change the state a user's run keeps in build/Contents, nor the build's
// files. Header-only, so a benchmark can use it without test libraries.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The folders under the build's Resources/ that a run reads, from the list the
// build writes beside the binary (the one "./sim" lays out from too).
inline std::vector<std::string> QxSim_RunResourceFolders(const std::string& binary) {
    std::vector<std::string> folders;
    std::ifstream list(std::filesystem::path(binary).parent_path() / "run_resources.txt");
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line[0] != '#') {
            folders.push_back(line);
        }
    }
    return folders;
}

// Whether a resource is laid out as a link to the build's file rather than a
// copy: the font faces (the same rule as "./sim").
inline bool QxSim_LinkedResource(const std::string& path) {
    const size_t dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    return ext == ".ttf" || ext == ".otf";
}

// The path of the binary to run, or empty when the root cannot be made (or the
// build made no list of its resources, so the run would show no system screen).
inline std::string QxSim_MakeRootIn(const std::string& dir, const std::string& binary) {
    std::error_code ec;
    std::filesystem::create_directories(dir + "/Contents", ec);
    if (ec) {
        return std::string();
    }
    const std::vector<std::string> folders = QxSim_RunResourceFolders(binary);
    if (folders.empty()) {
        return std::string();
    }
    // The resource tree as "./sim" lays it out for a user's run: copies, so
    // what is written through one root reaches neither the build's files nor
    // another root's; only the font faces, nine tenths of the bytes, are hard
    // links (copies where no link can be made). Nothing writes a font in place:
    // the system only reads them, and the asset monitor puts a new file in the
    // place of the one it updates.
    for (const std::string& folder : folders) {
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
            if (QxSim_LinkedResource(entry.path().string())) {
                std::filesystem::create_hard_link(entry.path(), to, ec);
                if (!ec) {
                    continue;
                }
                ec.clear();
            }
            std::filesystem::copy_file(entry.path(), to, ec);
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
