// The real simulator killed with SIGKILL at points spread over an upgrade of
// a 600-file package from its console, then started again on the same root:
// every time the table lists the old build or the new one, and the installed
// files are exactly that build's files, as its assets manifest lists them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_test_zip.h"

namespace {

// Upper bounds only: a loaded machine makes the runs slower, never different.
constexpr int kStartMs = 60000;
constexpr int kInstallMs = 120000;
constexpr int kFileCount = 600;
constexpr char kUuid[] = "0123abcd-0000-4000-8000-00000000beef";

struct Build {
    const char* id;  // as the manifest gives it and "apps list" prints it, hexadecimal
    std::map<std::string, std::string> files;
    std::string package;
};

Build MakeBuild(const char* id) {
    Build build{id, {}, {}};
    const std::string manifest = std::string("{\"uuid\": \"") + kUuid + "\", \"name\": \"Weather\", \"buildId\": \"0x" +
                                 id + "\", \"apiVersion\": \"1.2.3\", \"appType\": \"app\", \"main\": \"index.js\"}";
    std::vector<QxTestZipMember> members = {{"manifest.json", manifest}, {"index.js", std::string("build ") + id}};
    for (int i = 1; i < kFileCount; ++i) {
        members.push_back({"res/" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
                           QxTestZip_Text(64 + i % 50, static_cast<uint32_t>(i)) + id});
    }
    for (const QxTestZipMember& m : members) {
        build.files[m.name] = m.data;
    }
    build.package = QxTestZip_Build(members);
    return build;
}

std::string ReadHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file under a folder, by path below it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
        if (entry.is_regular_file()) {
            files[std::filesystem::relative(entry.path(), root).string()] = ReadHost(entry.path());
        }
    }
    return files;
}

// The paths the assets manifest lists, in its own layout: u32 version, then
// u16 length, path, 32-byte digest per file.
std::vector<std::string> ManifestPaths(const std::string& bytes) {
    std::vector<std::string> paths;
    size_t at = 4;
    while (at + 2 <= bytes.size()) {
        const size_t length = static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
        if (at + 2 + length + 32 > bytes.size()) {
            paths.push_back("<cut short>");
            break;
        }
        paths.push_back(bytes.substr(at + 2, length));
        at += 2 + length + 32;
    }
    return paths;
}

std::vector<std::string> Keys(const std::map<std::string, std::string>& files) {
    std::vector<std::string> keys;
    for (const auto& f : files) {
        keys.push_back(f.first);
    }
    return keys;
}

// Starts the simulator on root up to its prompt.
bool StartOn(QxSimProcess* sim, const std::string& root) {
    sim->root = root;
    return QxSim_Start(sim, {"--headless"}, QxSimStdin::kPipe) && QxSim_WaitForOutput(sim, "mfgtst $ ", kStartMs);
}

// The build id "apps list" gives for the application, empty when it is not listed.
std::string ListedBuild(QxSimProcess* sim, std::string* index) {
    const std::string listed = QxSim_RunConsoleLine(sim, "apps list", kInstallMs);
    static const std::regex row(R"(App: Weather .*Local ID: (\d+) .*Build Id: ([0-9a-f]+) )");
    std::smatch m;
    if (!std::regex_search(listed, m, row)) {
        return std::string();
    }
    *index = m[1];
    return m[2];
}

TEST(PkgUpgradeKillSim, KilledAnywhereInAnUpgradeItRestartsAsOneBuildWhole) {
    const Build builds[] = {MakeBuild("500"), MakeBuild("501")};
    auto run = std::make_unique<QxSimProcess>();
    QxSimProcess& sim = *run;
    ASSERT_TRUE(StartOn(&sim, "")) << sim.output;
    const std::string root = sim.root;
    const std::filesystem::path contents = std::filesystem::path(root) / "Contents";
    std::filesystem::create_directories(contents / "cache");
    for (const Build& b : builds) {
        std::ofstream(contents / "cache" / (std::string(b.id) + ".zip"), std::ios::binary) << b.package;
    }
    const std::string first = QxSim_RunConsoleLine(&sim, "apps install /system/cache/500.zip", kInstallMs);
    ASSERT_NE(first.find("*hdr,result"), std::string::npos) << sim.output;
    std::string index;
    ASSERT_EQ(ListedBuild(&sim, &index), "500") << sim.output;
    ASSERT_TRUE(QxSim_WaitForOutput(&sim, "mfgtst $ ", kStartMs));

    // Lines of the upgrade in the order it prints them: before the first file,
    // through the copy, after it; the last ones wait a little more, into the
    // swap and past it. The kill lands wherever the process has got to by the
    // time the test has read the line.
    struct KillPoint {
        std::string line;
        int then_ms;
    };
    std::vector<KillPoint> points = {{"Deleting existing assets...", 0}};
    for (int percent = 0; percent <= 90; percent += 6) {
        points.push_back({"Installing:  " + std::to_string(percent) + "%", 0});
    }
    for (int ms : {0, 2, 20}) {
        points.push_back({"Time spent installing assets", ms});
    }
    ASSERT_EQ(points.size(), 20u);

    int installed = 0;  // which of builds is installed
    int seen_new = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.line + " and " + std::to_string(point.then_ms) + " ms");
        const int other = 1 - installed;
        const std::string line = std::string("apps install /system/cache/") + builds[other].id + ".zip\n";
        ASSERT_EQ(write(run->stdin_fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        QxSim_WaitForOutput(run.get(), point.line, kInstallMs);
        if (point.then_ms > 0) {
            QxSim_Drain(run.get(), point.then_ms);
        }
        QxSim_Kill(run.get());

        run = std::make_unique<QxSimProcess>();
        QxSimProcess& again = *run;
        ASSERT_TRUE(StartOn(&again, root)) << again.output;
        std::string now_index;
        const std::string listed = ListedBuild(&again, &now_index);
        ASSERT_TRUE(listed == builds[installed].id || listed == builds[other].id)
            << "listed build \"" << listed << "\"\n"
            << again.output;
        ASSERT_EQ(now_index, index);
        const int now = listed == builds[installed].id ? installed : other;
        seen_new += now == other ? 1 : 0;
        const std::filesystem::path folder = contents / "apps" / index;
        EXPECT_EQ(FilesUnder(folder / "assets"), builds[now].files);
        std::vector<std::string> listed_paths = ManifestPaths(ReadHost(folder / "assets.manifest"));
        std::sort(listed_paths.begin(), listed_paths.end());
        EXPECT_EQ(listed_paths, Keys(builds[now].files));
        for (const char* left : {".stage", ".old", ".props"}) {
            EXPECT_FALSE(std::filesystem::exists(contents / "apps" / (index + left))) << left;
        }
        EXPECT_EQ(again.output.find("Incomplete install for app id"), std::string::npos) << again.output;
        installed = now;
        ASSERT_TRUE(QxSim_WaitForOutput(run.get(), "mfgtst $ ", kStartMs));
    }
    // How many kills came after the swap depends on the machine's speed.
    RecordProperty("restarts_on_the_new_build", seen_new);
    QxSim_Kill(run.get());
}

}  // namespace
