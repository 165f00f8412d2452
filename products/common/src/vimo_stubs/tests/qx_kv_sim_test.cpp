// The key-value store: slot layout on disk, length rules, partial reads,
// ownership of handles, sharing of one store file, and crash survival.
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "products/common/src/vimo_stubs/qx_kv_sim.h"
#include "products/common/src/vimo_stubs/qx_vfs_sim.h"
#include "qx_private/qx_vos_desktop/multi_thread/qx_vos_dt_thread.h"
#include "tests/support/qx_test_process.h"

namespace fs = std::filesystem;

namespace {

// The root is joined to the folder with no separator, so it has to end in a slash. Id 20 gives
// Resources/vimo_em_kv_20.bin under the root.
std::string StoreFile(uint32_t id, const char* folder = "Resources") {
    char root[kQxVfsPathMax];
    Qx_Vfs_GetRootPath(root);
    return std::string(root) + folder + "/vimo_em_kv_" + std::to_string(id) + ".bin";
}

// How many descriptors of this process have the file open.
int OpenCount(const std::string& file) {
    int n = 0;
    // The links in /proc/self/fd hold resolved paths, so the wanted path is resolved as well
    // before comparing. The weak form also accepts a file that does not exist.
    const fs::path want = fs::weakly_canonical(file);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        // The error code form keeps a descriptor whose link cannot be read from throwing; such an
        // entry is just not counted.
        std::error_code ec;
        fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target == want) {
            ++n;
        }
    }
    return n;
}

std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // The sum wraps at 256: seed 1 gives 1, 8, 15 and so on. The step is odd, so a value
        // repeats only after 256 bytes, and data copied from a wrong offset shows up in a
        // comparison.
        v[i] = static_cast<uint8_t>(seed + i * 7);
    }
    return v;
}

class KvTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Tests run as process 112 unless they switch with QxTest_RunAsProcess, so handles opened
        // directly in a test body belong to 112.
        Qx_Vos_SetDefaultProcessId(112);
        Qx_Vfs_Init(nullptr, nullptr, nullptr, 0);
        Qx_Kv_Init();
    }
    // Each test uses its own store id so tests sharing one process never meet.
    tQxHandle Open(uint32_t id) {
        // A function that returns a value cannot use the ASSERT macros, so a failed open is
        // recorded here and the caller still goes on with h.
        tQxHandle h = 0;
        EXPECT_EQ(Qx_Kv_Open(id, &h), kqx_ok);
        EXPECT_GT(h, 0);
        return h;
    }
};

}  // namespace

TEST_F(KvTest, NewStoreIsEmptyAndSlotsAreFixed) {
    tQxHandle h = Open(20);
    EXPECT_EQ(fs::file_size(StoreFile(20)), 0u);
    std::vector<uint8_t> value = Pattern(6, 1);
    ASSERT_EQ(Qx_Kv_Write(h, 3, 6, value.data()), kqx_ok);
    // Key 3 starts at 3 * 2930 = 8790; four header bytes and six value bytes end the file at 8800.
    // The file grows to the end of the value, not to the end of the slot.
    EXPECT_EQ(fs::file_size(StoreFile(20)), 3u * 2930 + 10);
    uint8_t buf[16];
    uint16_t len = 0;
    // Keys 0 to 2 lie inside the file, before the written slot, and 4 and 500 lie past its end.
    // Both kinds must read as not found.
    for (uint16_t key : {0, 1, 2, 4, 500}) {
        EXPECT_EQ(Qx_Kv_Read(h, key, sizeof(buf), &len, buf), kqx_kv_key_not_found) << "key " << key;
    }
    ASSERT_EQ(Qx_Kv_Read(h, 3, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(memcmp(buf, value.data(), 6), 0);
    EXPECT_EQ(Qx_Kv_Close(h), kqx_ok);
}

TEST_F(KvTest, LengthRules) {
    tQxHandle h = Open(21);
    std::vector<uint8_t> big = Pattern(2928, 3);
    // A length must be even and at most 2926, which is the 2930-byte slot less its 4-byte header.
    // 2928 is even but too long, while 5 and 1 are short enough but odd.
    struct Case {
        uint16_t length;
        eQxStatus status;
    } cases[] = {
        {2926, kqx_ok}, {2928, kqx_kv_invalid_length}, {5, kqx_kv_invalid_length}, {1, kqx_kv_invalid_length},
        {2, kqx_ok},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Qx_Kv_Write(h, 7, c.length, big.data()), c.status) << "length " << c.length;
    }
    std::vector<uint8_t> out(2926);
    uint16_t len = 0;
    // Key 7 last took the 2-byte value, so the longest value is read back from a key of its own.
    ASSERT_EQ(Qx_Kv_Write(h, 8, 2926, big.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Read(h, 8, 2926, &len, out.data()), kqx_ok);
    EXPECT_EQ(len, 2926);
    EXPECT_EQ(memcmp(out.data(), big.data(), 2926), 0);
    Qx_Kv_Close(h);
}

TEST_F(KvTest, ZeroLengthWriteKeepsValue) {
    tQxHandle h = Open(22);
    std::vector<uint8_t> value = Pattern(10, 9);
    ASSERT_EQ(Qx_Kv_Write(h, 1, 10, value.data()), kqx_ok);
    // Zero has its own status, unlike the odd lengths, and it must not act as a delete: the ten
    // bytes are still there afterwards.
    EXPECT_EQ(Qx_Kv_Write(h, 1, 0, value.data()), kqx_invalid_param);
    uint8_t buf[10];
    uint16_t len = 0;
    ASSERT_EQ(Qx_Kv_Read(h, 1, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(len, 10);
    EXPECT_EQ(memcmp(buf, value.data(), 10), 0);
    Qx_Kv_Close(h);
}

TEST_F(KvTest, PartialReadsAndOffsets) {
    tQxHandle h = Open(23);
    std::vector<uint8_t> value = Pattern(100, 5);
    ASSERT_EQ(Qx_Kv_Write(h, 2, 100, value.data()), kqx_ok);
    uint8_t buf[100];
    uint16_t len = 0;
    // The buffer is smaller than the value, so the call fills it and reports that more is left.
    // The length is the 40 bytes copied, not the 100 stored.
    EXPECT_EQ(Qx_Kv_Read(h, 2, 40, &len, buf), kqx_kv_more_data_than_allocated);
    EXPECT_EQ(len, 40);
    EXPECT_EQ(memcmp(buf, value.data(), 40), 0);
    // 40 + 60 reaches exactly the end of the value, so this read is complete and returns ok.
    EXPECT_EQ(Qx_Kv_ReadAt(h, 2, 40, 60, &len, buf), kqx_ok);
    EXPECT_EQ(len, 60);
    EXPECT_EQ(memcmp(buf, value.data() + 40, 60), 0);
    // Offset 100 is one past the last byte. That is an error, not a successful read of nothing.
    EXPECT_EQ(Qx_Kv_ReadAt(h, 2, 100, 10, &len, buf), kqx_error);
    EXPECT_EQ(Qx_Kv_Read(h, 2, 10, &len, nullptr), kqx_invalid_param);
    Qx_Kv_Close(h);
}

TEST_F(KvTest, DeleteThenReadIsNotFound) {
    tQxHandle h = Open(24);
    std::vector<uint8_t> value = Pattern(4, 2);
    ASSERT_EQ(Qx_Kv_Write(h, 9, 4, value.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Delete(h, 9), kqx_ok);
    uint8_t buf[4];
    uint16_t len = 0;
    EXPECT_EQ(Qx_Kv_Read(h, 9, sizeof(buf), &len, buf), kqx_kv_key_not_found);
    Qx_Kv_Close(h);
}

TEST_F(KvTest, HandleOfOneApplicationRefusedToAnother) {
    tQxHandle h = 0;
    // The handle is kept in the outer variable so that process 6 can try the very same number that
    // process 5 was given.
    QxTest_RunAsProcess(5, [&] {
        Qx_Vfs_Init("apps/5/", "/private/data/", nullptr, 0);
        ASSERT_EQ(Qx_Kv_Open(5, &h), kqx_ok);
        std::vector<uint8_t> value = Pattern(2, 1);
        ASSERT_EQ(Qx_Kv_Write(h, 0, 2, value.data()), kqx_ok);
    });
    QxTest_RunAsProcess(6, [&] {
        uint8_t buf[2];
        uint16_t len = 0;
        EXPECT_EQ(Qx_Kv_Read(h, 0, 2, &len, buf), kqx_invalid_param);
        EXPECT_EQ(Qx_Kv_Write(h, 0, 2, buf), kqx_invalid_param);
        EXPECT_EQ(Qx_Kv_Delete(h, 0), kqx_invalid_param);
        // The close only has to fail; no particular status is required of it. The owner's close
        // below then shows that the refused calls left the handle open.
        EXPECT_NE(Qx_Kv_Close(h), kqx_ok);
    });
    QxTest_RunAsProcess(5, [&] { EXPECT_EQ(Qx_Kv_Close(h), kqx_ok); });
}

TEST_F(KvTest, SystemStoreHandleAnswersApplicationThreads) {
    // The application manager opens store 114 on a system thread; its getters
    // run on application threads too (permission checks of a running app).
    tQxHandle h = Open(kqx_kv_store_appmgr);
    std::vector<uint8_t> value = Pattern(4, 9);
    ASSERT_EQ(Qx_Kv_Write(h, 40, 4, value.data()), kqx_ok);
    // Process 7 did not open this handle, yet it may read through it, unlike with store 5 in the
    // test above. Closing stays with the opener.
    QxTest_RunAsProcess(7, [&] {
        uint8_t buf[4] = {};
        uint16_t len = 0;
        EXPECT_EQ(Qx_Kv_Read(h, 40, sizeof(buf), &len, buf), kqx_ok);
        EXPECT_EQ(len, 4);
        EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), value);
        EXPECT_NE(Qx_Kv_Close(h), kqx_ok) << "only its owner closes it";
    });
    // SystemStoreIsOneFileWhateverTheGeneration opens this same store, so the key is not left
    // behind in it.
    EXPECT_EQ(Qx_Kv_Delete(h, 40), kqx_ok);
    EXPECT_EQ(Qx_Kv_Close(h), kqx_ok);
}

TEST_F(KvTest, ValuesSurviveCloseAndReopen) {
    tQxHandle h = Open(25);
    std::vector<uint8_t> a = Pattern(30, 1);
    std::vector<uint8_t> b = Pattern(64, 2);
    // The higher key goes first, so the second write lands in front of a value already in the file
    // and must leave it alone.
    ASSERT_EQ(Qx_Kv_Write(h, 10, 30, a.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Write(h, 4, 64, b.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Close(h), kqx_ok);
    h = Open(25);
    uint8_t buf[64];
    uint16_t len = 0;
    ASSERT_EQ(Qx_Kv_Read(h, 10, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(len, 30);
    EXPECT_EQ(memcmp(buf, a.data(), 30), 0);
    ASSERT_EQ(Qx_Kv_Read(h, 4, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(memcmp(buf, b.data(), 64), 0);
    Qx_Kv_Close(h);
}

// Two opens of one store share one file: the first close must not take the
// file from the second, and neither loses the other's writes.
TEST_F(KvTest, OneFileSharedByEveryHandle) {
    tQxHandle first = Open(26);
    tQxHandle second = Open(26);
    ASSERT_NE(first, second);
    // Two different handles but one descriptor: the open file belongs to the store, not to a
    // handle.
    EXPECT_EQ(OpenCount(StoreFile(26)), 1);
    std::vector<uint8_t> a = Pattern(8, 1);
    std::vector<uint8_t> b = Pattern(8, 2);
    ASSERT_EQ(Qx_Kv_Write(first, 1, 8, a.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Write(second, 2, 8, b.data()), kqx_ok);
    // Both values, including the one written through the closed handle, are then read through the
    // handle that remains.
    ASSERT_EQ(Qx_Kv_Close(first), kqx_ok);
    uint8_t buf[8];
    uint16_t len = 0;
    ASSERT_EQ(Qx_Kv_Read(second, 1, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(memcmp(buf, a.data(), 8), 0);
    ASSERT_EQ(Qx_Kv_Read(second, 2, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(memcmp(buf, b.data(), 8), 0);
    // The store is still open through the second handle, but a closed handle stays refused all the
    // same.
    EXPECT_EQ(Qx_Kv_Read(first, 1, sizeof(buf), &len, buf), kqx_invalid_param);
    EXPECT_EQ(Qx_Kv_Close(second), kqx_ok);
    // Only the last close lets go of the descriptor.
    EXPECT_EQ(OpenCount(StoreFile(26)), 0);
}

// Each write is in the host file when the call returns, so a crash right after it loses nothing.
TEST_F(KvTest, WriteIsInTheFileAtOnce) {
    tQxHandle h = Open(31);
    std::vector<uint8_t> value = Pattern(6, 42);
    ASSERT_EQ(Qx_Kv_Write(h, 2, 6, value.data()), kqx_ok);
    // Reads the file through a separate stream while the store handle is still open, so closing
    // the store cannot be what put the bytes there.
    FILE* raw = fopen(StoreFile(31).c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    uint8_t slot[10] = {};
    fseek(raw, 2 * 2930, SEEK_SET);
    ASSERT_EQ(fread(slot, 1, sizeof(slot), raw), sizeof(slot));
    fclose(raw);
    // The length is stored low byte first, so 6 appears as 6, 0. The value starts after the four
    // header bytes.
    EXPECT_EQ(slot[0], 6);
    EXPECT_EQ(slot[1], 0);
    EXPECT_EQ(memcmp(slot + 4, value.data(), 6), 0);
    // A delete also reaches the file at once. It sets both length bytes to 0xFF, which reads as
    // 65535, far above any length a write accepts.
    ASSERT_EQ(Qx_Kv_Delete(h, 2), kqx_ok);
    raw = fopen(StoreFile(31).c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    fseek(raw, 2 * 2930, SEEK_SET);
    ASSERT_EQ(fread(slot, 1, 2, raw), 2u);
    fclose(raw);
    EXPECT_EQ(slot[0], 0xFF);
    EXPECT_EQ(slot[1], 0xFF);
    Qx_Kv_Close(h);
}

// A value read through one handle, rewritten through another, reads new.
TEST_F(KvTest, WriteThroughOneHandleIsSeenByAnother) {
    tQxHandle reader = Open(29);
    tQxHandle writer = Open(29);
    std::vector<uint8_t> old_value = Pattern(16, 1);
    std::vector<uint8_t> new_value = Pattern(16, 200);
    ASSERT_EQ(Qx_Kv_Write(writer, 1, 16, old_value.data()), kqx_ok);
    uint8_t buf[16];
    uint16_t len = 0;
    ASSERT_EQ(Qx_Kv_Read(reader, 1, sizeof(buf), &len, buf), kqx_ok);
    ASSERT_EQ(Qx_Kv_Write(writer, 1, 16, new_value.data()), kqx_ok);
    // The reader has seen the old key 1 and now writes key 2. That write must not bring back its
    // earlier view of key 1, and the writer must see key 2.
    ASSERT_EQ(Qx_Kv_Write(reader, 2, 16, old_value.data()), kqx_ok);
    ASSERT_EQ(Qx_Kv_Read(reader, 1, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(memcmp(buf, new_value.data(), 16), 0);
    ASSERT_EQ(Qx_Kv_Read(writer, 2, sizeof(buf), &len, buf), kqx_ok);
    EXPECT_EQ(memcmp(buf, old_value.data(), 16), 0);
    Qx_Kv_Close(reader);
    Qx_Kv_Close(writer);
}

TEST_F(KvTest, SystemStoreIsOneFileWhateverTheGeneration) {
    tQxHandle h = Open(kqx_kv_store_system);
    std::vector<uint8_t> value = Pattern(12, 4);
    ASSERT_EQ(Qx_Kv_Write(h, 40, 12, value.data()), kqx_ok);
    QxTest_RunAsProcess(7, [&] {
        uint64_t count = 0;
        // These rows send the application's own store to Resources/v2, as the check for store 7
        // below shows. The two system stores must not follow them.
        const tQxVfsMountRow* rows = Qx_Vfs_GetGenerationRows(2, &count);
        Qx_Vfs_Init("apps/7/", "/private/data/", rows, count);
        for (uint32_t store : {kqx_kv_store_system, kqx_kv_store_appmgr}) {
            tQxHandle mine = 0;
            ASSERT_EQ(Qx_Kv_Open(store, &mine), kqx_ok);
            if (store == kqx_kv_store_system) {
                uint8_t buf[12];
                uint16_t len = 0;
                ASSERT_EQ(Qx_Kv_Read(mine, 40, sizeof(buf), &len, buf), kqx_ok);
                EXPECT_EQ(memcmp(buf, value.data(), 12), 0);
            }
            EXPECT_EQ(Qx_Kv_Close(mine), kqx_ok);
        }
        // An application's own store follows its generation's rows.
        tQxHandle own = 0;
        ASSERT_EQ(Qx_Kv_Open(7, &own), kqx_ok);
        Qx_Kv_Close(own);
    });
    // The missing v2 copies prove something only together with the v2 file of store 7, which shows
    // that the rows were in force.
    EXPECT_FALSE(fs::exists(StoreFile(kqx_kv_store_system, "Resources/v2")));
    EXPECT_FALSE(fs::exists(StoreFile(kqx_kv_store_appmgr, "Resources/v2")));
    EXPECT_TRUE(fs::exists(StoreFile(kqx_kv_store_appmgr)));
    EXPECT_TRUE(fs::exists(StoreFile(7, "Resources/v2")));
    Qx_Kv_Close(h);
}

TEST_F(KvTest, OpenRejectsNullHandle) { EXPECT_EQ(Qx_Kv_Open(27, nullptr), kqx_invalid_param); }

// A process killed while it rewrites one key leaves every other key intact.
TEST_F(KvTest, KillDuringWriteKeepsOtherKeys) {
    // The busy key 5 has neighbours on both sides, so damage to earlier and to later slots would
    // be seen.
    constexpr uint16_t kKeys = 12;
    constexpr uint16_t kBusyKey = 5;
    tQxHandle h = Open(28);
    for (uint16_t k = 0; k < kKeys; ++k) {
        std::vector<uint8_t> v = Pattern(200, static_cast<uint8_t>(k));
        ASSERT_EQ(Qx_Kv_Write(h, k, 200, v.data()), kqx_ok);
    }
    // Closed before the fork, so the child starts without an inherited handle and opens the store
    // for itself.
    ASSERT_EQ(Qx_Kv_Close(h), kqx_ok);

    // The child dies inside its rewrite of the busy key: the file-size limit
    // lets the first 1000 bytes of the value through, and the kernel kills the
    // writer with SIGXFSZ when it writes on past the limit.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tQxHandle mine = 0;
        // The child leaves through _exit so that it runs none of the test program's exit handlers.
        // Codes 2 (open failed) and 3 (the write returned) both fail the parent's check for a
        // signal.
        if (Qx_Kv_Open(28, &mine) != kqx_ok) {
            _exit(2);
        }
        const struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // An ignored SIGXFSZ would be inherited, and the write would then fail with an error
        // instead of killing the child.
        signal(SIGXFSZ, SIG_DFL);
        // With 2930-byte slots and a 4-byte header this is 14650 + 4 + 1000 = 15654. The file
        // already reaches past that, up to key 11, but the limit stops a write at that offset even
        // where the file would not grow.
        const rlim_t limit = kBusyKey * kQxKvSlotSize + kQxKvSlotHeader + 1000;
        const struct rlimit size = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        std::vector<uint8_t> v(kQxKvMaxValue, 0xEE);
        Qx_Kv_Write(mine, kBusyKey, static_cast<uint16_t>(v.size()), v.data());
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    h = Open(28);
    // The busy key is half written: the new value's start, the old bytes after it.
    std::vector<uint8_t> busy(kQxKvMaxValue);
    uint16_t busy_len = 0;
    ASSERT_EQ(Qx_Kv_Read(h, kBusyKey, kQxKvMaxValue, &busy_len, busy.data()), kqx_ok);
    // The old value began with 5, so 0xEE in front shows that the rewrite had begun, and the last
    // byte shows that it did not finish.
    EXPECT_EQ(busy[0], 0xEE);
    EXPECT_NE(busy[kQxKvMaxValue - 1], 0xEE);
    for (uint16_t k = 0; k < kKeys; ++k) {
        if (k == kBusyKey) {
            continue;
        }
        std::vector<uint8_t> want = Pattern(200, static_cast<uint8_t>(k));
        uint8_t buf[200];
        uint16_t len = 0;
        ASSERT_EQ(Qx_Kv_Read(h, k, sizeof(buf), &len, buf), kqx_ok) << "key " << k;
        EXPECT_EQ(len, 200);
        EXPECT_EQ(memcmp(buf, want.data(), 200), 0) << "key " << k;
    }
    Qx_Kv_Close(h);
}

// The application-exit clean-up closes handles that another thread of the
// application may still be reading through: the close must wait for the
// transfer in progress, and later uses must be refused, not reach freed memory.
// One reader thread serves every round; each round's close comes while it is
// reading and writing through the round's handle.
TEST_F(KvTest, CloseWhileAnotherThreadReadsIsSafe) {
    // Scheduling decides which step of the reader a close meets, so the race is repeated many
    // times.
    constexpr int kRounds = 3000;
    std::vector<uint8_t> value = Pattern(64, 9);
    std::mutex mutex;
    std::condition_variable changed;
    // The mutex guards this handle, the three round numbers and the last status. The numbers start
    // at -1 so that round 0 is not taken as already reached.
    tQxHandle handle = 0;
    int started = -1;  // the round whose handle is published
    int reading = -1;  // the round the reader has read through once
    int ended = -1;    // the round whose handle the reader saw refused
    eQxStatus last = kqx_ok;
    std::thread reader([&] {
        for (int round = 0; round < kRounds; ++round) {
            tQxHandle h = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Waiting for the exact round cannot miss one: the main thread starts the next
                // round only after this one is marked ended.
                changed.wait(lock, [&] { return started == round; });
                h = handle;
            }
            uint8_t buf[64];
            uint16_t len = 0;
            eQxStatus status = kqx_ok;
            // Runs until a call is refused, so the close always meets a busy handle. The first
            // pass is announced whatever its status, otherwise a failed first read would leave the
            // main thread waiting.
            for (bool first = true; status == kqx_ok; first = false) {
                status = Qx_Kv_Read(h, 1, sizeof(buf), &len, buf);
                if (status == kqx_ok) {
                    status = Qx_Kv_Write(h, 2, sizeof(buf), buf);
                }
                if (first) {
                    std::lock_guard<std::mutex> lock(mutex);
                    reading = round;
                    changed.notify_all();
                }
            }
            // The status is stored under the same lock as the round number, so the main thread
            // never pairs a round with an older status.
            std::lock_guard<std::mutex> lock(mutex);
            last = status;
            ended = round;
            changed.notify_all();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        tQxHandle h = Open(40);
        // Key 1 is written before the handle is published, so the reader's first read finds a
        // value.
        ASSERT_EQ(Qx_Kv_Write(h, 1, static_cast<uint16_t>(value.size()), value.data()), kqx_ok);
        std::unique_lock<std::mutex> lock(mutex);
        handle = h;
        started = round;
        changed.notify_all();
        changed.wait(lock, [&] { return reading == round; });
        // The close runs without the test's mutex, so nothing but the store itself orders it
        // against the reader's transfers.
        lock.unlock();
        EXPECT_EQ(Qx_Kv_Close(h), kqx_ok);
        lock.lock();
        changed.wait(lock, [&] { return ended == round; });
        // The loop must end with the status of a closed handle. Any other failure would mean that
        // a transfer ran into a store half taken down.
        EXPECT_EQ(last, kqx_invalid_param) << "round " << round;
    }
    reader.join();
    EXPECT_EQ(OpenCount(StoreFile(40)), 0);
}
