// The wallet's PIN pad on the real simulator: opened from the payment screen's
// lock, typed by touches at the keys' drawn centres, seen in the screenshots
// (the key under the finger lights up, the entry dots fill) and answered by
// the simulated wallet; and the payment screen's parts (start screen, lock,
// cards, header, error screen) shown one stage at a time. Pictures stay in the
// test's working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/qx_sim_runner.h"
#include "tests/support/qx_sim_screen.h"
#include "tests/support/qx_ws_relay.h"

namespace {

constexpr int kLimitMs = 60000;
constexpr char kPin[] = "2580";
const char kStarting[] = "Simulator control server starting on 127.0.0.1:";

// Where the pad's parts are drawn (payment_pad.view).
struct Point {
    int x, y;
};
Point KeyCentre(char key) {
    if (key == '0') return {168, 272};
    if (key == 'd') return {248, 272};
    const int n = key - '1';
    return {88 + 80 * (n % 3), 122 + 50 * (n / 3)};
}
Point DotCentre(int n) { return {120 + 32 * (n - 1), 72}; }

bool Bright(const std::array<uint8_t, 3>& c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; }
bool Dark(const std::array<uint8_t, 3>& c) { return c[0] < 40 && c[1] < 40 && c[2] < 40; }

// Which parts of the payment screen a person sees at each stage: one screen
// at a time, each with its texts, never the start screen, the error screen and
// the card area drawn over each other.
struct PaymentStage {
    const char* name;
    std::vector<std::string> shown, hidden;
};

class PinPadSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QxSim_Start(&sim_, {"--headless", "--simulator-control-port", "0"}, QxSimStdin::kPipe,
                                {std::string("QX_SIM_WALLET_PIN=") + kPin}));
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, kStarting, kLimitMs)) << sim_.output;
        ASSERT_TRUE(QxSim_WaitForOutput(&sim_, "mfgtst $ ", kLimitMs)) << sim_.output;
        QxSim_WaitForQuiet(&sim_, 1000, kLimitMs);
        const size_t at = sim_.output.find(kStarting) + sizeof(kStarting) - 1;
        port_ = atoi(sim_.output.c_str() + at);
        char here[4096];
        ASSERT_NE(nullptr, getcwd(here, sizeof(here)));
        dir_ = here;
        // No night schedule: the screen looks the same at any hour.
        Run("settings sleep_s 0");
        Run("settings sleep 0");
    }
    void TearDown() override { QxSim_Kill(&sim_); }

    std::string Run(const std::string& line) {
        const std::string out = QxSim_RunConsoleLineToPrompt(&sim_, line, kLimitMs);
        EXPECT_FALSE(QxSim_WaitExit(&sim_, 0)) << "the simulator ended after \"" << line << "\": " << sim_.output;
        return out;
    }
    bool Alive() { return !QxSim_WaitExit(&sim_, 0); }
    bool WaitUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLimitMs);
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (done()) return true;
            QxSim_Drain(&sim_, 100);
        }
        return false;
    }
    bool Displayed(const std::string& name) {
        return std::regex_search(Run("popup queue"), std::regex("," + name + ",1,[0-9]+,1,"));
    }
    bool Queued(const std::string& name) { return Run("popup queue").find("," + name + ",") != std::string::npos; }
    bool WaitDisplayed(const std::string& name) {
        return WaitUntil([&] { return Displayed(name); });
    }
    std::vector<uint8_t> Shot(const std::string& name) {
        const std::string path = dir_ + "/pinpad_" + name + ".png";
        EXPECT_NE(std::string::npos, Run("sshot " + path + " -sys").find("*dat,PASS")) << name;
        return QxSim_ReadScreenPng(path);
    }
    // Takes screenshots until the pixel at p satisfies the test.
    bool WaitPixel(const std::string& name, Point p, const std::function<bool(const std::array<uint8_t, 3>&)>& test) {
        return WaitUntil([&] {
            const std::vector<uint8_t> pixels = Shot(name);
            return !pixels.empty() && test(QxSim_ScreenPixelAt(pixels, p.x, p.y));
        });
    }
    void Tap(char key) {
        const std::string id(1, key);
        EXPECT_NE(std::string::npos, Run("xmltap " + id + " 60 50 -sys").find("*dat,PASS")) << key;
    }
    // Types four digits and waits for the wallet's answer to the PIN check.
    void TypePin(const std::string& pin, const std::string& outcome) {
        const size_t before = QxSim_CountOf(sim_.output, "Send Result: 16, ");
        for (char key : pin) Tap(key);
        ASSERT_TRUE(QxSim_WaitForCount(&sim_, "Send Result: 16, ", before + 1, kLimitMs)) << sim_.output;
        EXPECT_NE(std::string::npos, sim_.output.rfind("Send Result: 16, " + outcome)) << pin;
    }
    // The payment screen with one card, and its lock pressed: the PIN pad in front.
    void OpenPadFromThePaymentScreen() {
        Run("pay add");
        Run("popup show 32");
        ASSERT_TRUE(WaitDisplayed("Payment")) << Run("popup queue");
        EXPECT_NE(std::string::npos, Run("xmltap payment-lock -sys").find("*dat,PASS"));
        ASSERT_TRUE(WaitDisplayed("PinPad")) << Run("popup queue");
    }
    void Touch(const char* state, Point p) {
        auto client = std::make_unique<QxWsRelay>();
        ASSERT_TRUE(client->StartClient("ws://127.0.0.1:" + std::to_string(port_) + "/"));
        ASSERT_FALSE(client->WaitEvent("open").empty());
        const std::string answer = client->Ask(QxSim_TouchRequest(state, p.x, p.y));
        EXPECT_NE(std::string::npos, answer.find("\"result\"")) << answer;
    }

    // An element's attribute as the view holds it ("xmlget" prints "name='value'";
    // while the popups change places it may find no view for a moment).
    std::string Attribute(const std::string& id, const std::string& name) {
        std::string value;
        const bool found = WaitUntil([&] {
            const std::string out = Run("xmlget " + id + " " + name + " -sys");
            std::smatch m;
            if (!std::regex_search(out, m, std::regex(name + "='([^']*)'"))) return false;
            value = m[1].str();
            return true;
        });
        EXPECT_TRUE(found) << "no " << name << " of " << id;
        return value;
    }
    bool Shown(const std::string& id) { return Attribute(id, "display") != "none"; }
    void ExpectStage(const PaymentStage& stage) {
        SCOPED_TRACE(stage.name);
        for (const std::string& id : stage.shown) EXPECT_TRUE(Shown(id)) << id << " is not shown";
        for (const std::string& id : stage.hidden) EXPECT_FALSE(Shown(id)) << id << " is shown";
    }

    QxSimProcess sim_;
    int port_ = 0;
    std::string dir_;
};

TEST_F(PinPadSim, TouchesLightTheKeyFillTheDotsAndTheRightPinUnlocksTheWallet) {
    OpenPadFromThePaymentScreen();
    const std::vector<uint8_t> empty = Shot("open");
    ASSERT_FALSE(empty.empty());
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(Dark(QxSim_ScreenPixelAt(empty, DotCentre(n).x, DotCentre(n).y))) << n;
    const Point key = KeyCentre(kPin[0]);
    const Point beside = {key.x - 24, key.y - 14};  // on the key, clear of its digit
    const std::array<uint8_t, 3> plain = QxSim_ScreenPixelAt(empty, beside.x, beside.y);

    // A finger resting on the key lights it; lifting enters the digit.
    Touch("down", key);
    EXPECT_TRUE(WaitPixel("pressed", beside, [&](const std::array<uint8_t, 3>& c) {
        return c[1] > plain[1] + 30 && c[2] > plain[2] + 30;
    })) << "the key under the finger does not light up";
    Touch("up", key);
    EXPECT_TRUE(WaitPixel("one_digit", DotCentre(1), Bright)) << "the first dot does not fill";
    EXPECT_TRUE(WaitPixel("one_digit_released", beside, [&](const std::array<uint8_t, 3>& c) { return c == plain; }))
        << "the highlight stays after the finger left";
    const std::vector<uint8_t> one = Shot("one_digit_dots");
    EXPECT_TRUE(Dark(QxSim_ScreenPixelAt(one, DotCentre(2).x, DotCentre(2).y)));

    // A wrong PIN empties the dots for the next try; the pad stays.
    Tap('d');
    EXPECT_TRUE(WaitPixel("deleted", DotCentre(1), Dark)) << "the delete key does not empty the dot";
    TypePin("1111", "4");
    EXPECT_TRUE(WaitPixel("wrong", DotCentre(4), Dark)) << "the dots stay full after a wrong PIN";
    EXPECT_TRUE(Queued("PinPad"));

    // The right PIN unlocks the wallet and closes the pad; the payment screen stays.
    TypePin(kPin, "0");
    EXPECT_TRUE(WaitUntil([&] { return !Queued("PinPad"); })) << Run("popup queue");
    EXPECT_TRUE(WaitDisplayed("Payment"));
}

TEST_F(PinPadSim, TenWrongPinsBlockTheWallet) {
    OpenPadFromThePaymentScreen();
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        TypePin("1397", "4");
        ASSERT_TRUE(Queued("PinPad"));
    }
    TypePin("1397", "4");
    ASSERT_TRUE(WaitDisplayed("Blocked")) << Run("popup queue");
    EXPECT_FALSE(Queued("PinPad"));
    EXPECT_FALSE(Shot("blocked").empty());
}

bool Near(const std::array<uint8_t, 3>& c, int r, int g, int b) {
    return std::abs(c[0] - r) < 24 && std::abs(c[1] - g) < 24 && std::abs(c[2] - b) < 24;
}

TEST_F(PinPadSim, PaymentStartScreenWithoutCardsLeadsToItsMessageAndCloses) {
    Run("popup show 32");
    ASSERT_TRUE(WaitDisplayed("Payment")) << Run("popup queue");
    const Point button = {168, 260};
    ExpectStage({"first use", {"p-splash", "splash-next"}, {"splash-close", "p-error-splash", "payment-hdbg"}});
    EXPECT_TRUE(WaitPixel("splash_first_use", button, [](const std::array<uint8_t, 3>& c) {
        return Near(c, 0x30, 0x96, 0xff);
    })) << "the start screen's button is not drawn";
    EXPECT_EQ("Next", Attribute("splash-next", "text-buffer"));

    // Past the first use the same screen says what to do and its button closes it.
    EXPECT_NE(std::string::npos, Run("xmltap splash-button -sys").find("*dat,PASS"));
    EXPECT_TRUE(WaitUntil([&] { return Attribute("copy", "text-buffer") == "Add a card in the phone app."; }))
        << Attribute("copy", "text-buffer");
    ExpectStage({"message", {"p-splash", "splash-close"}, {"splash-next", "p-error-splash", "payment-hdbg"}});
    EXPECT_EQ("Wallet", Attribute("header", "text-buffer"));
    EXPECT_NE(std::string::npos, Run("xmltap splash-button -sys").find("*dat,PASS"));
    EXPECT_TRUE(WaitUntil([&] { return !Queued("Payment"); })) << Run("popup queue");
}

TEST_F(PinPadSim, PaymentScreenGoesFromTheLockToTheCardToTheReadyHeader) {
    Run("pay add 500");  // a transit card: once unlocked, it needs no PIN to be shown
    Run("popup show 32");
    ASSERT_TRUE(WaitDisplayed("Payment")) << Run("popup queue");
    const Point lock = {168, 170}, card = {100, 130}, band = {168, 44};
    ExpectStage(
        {"locked", {"payment-lock"}, {"p-splash", "p-error-splash", "payment-hdbg", "card-0", "balance-footer"}});
    EXPECT_TRUE(WaitPixel("payment_locked", lock, [](const std::array<uint8_t, 3>& c) {
        return Near(c, 0xff, 0xd0, 0x40);
    })) << "the lock is not drawn";
    EXPECT_TRUE(Dark(QxSim_ScreenPixelAt(Shot("payment_locked_card"), card.x, card.y))) << "a card shows while locked";

    EXPECT_NE(std::string::npos, Run("xmltap payment-lock -sys").find("*dat,PASS"));
    ASSERT_TRUE(WaitDisplayed("PinPad")) << Run("popup queue");
    TypePin(kPin, "0");
    ASSERT_TRUE(WaitUntil([&] { return !Queued("PinPad"); })) << Run("popup queue");
    EXPECT_TRUE(WaitUntil([&] { return Shown("card-0"); })) << "the unlocked wallet shows no card";
    ExpectStage({"card", {"card-0"}, {"payment-lock", "p-splash", "p-error-splash", "payment-hdbg", "card-1"}});
    EXPECT_TRUE(WaitPixel("payment_card", card, [](const std::array<uint8_t, 3>& c) { return !Dark(c); }))
        << "the card is not drawn";
    EXPECT_EQ("12345678901", Attribute("text", "text-buffer"));

    // The wallet reports the card active: the header asks for the reader.
    Run("pay activate");
    EXPECT_TRUE(WaitUntil([&] { return Shown("payment-hdbg"); })) << "no header once the card is active";
    ExpectStage({"ready",
                 {"payment-hdbg", "color-ready", "card-0", "balance-footer"},
                 {"color-error", "p-splash", "p-error-splash"}});
    EXPECT_EQ("Hold near reader", Attribute("payment-header", "text-buffer"));
    EXPECT_EQ("NT$500", Attribute("balance-footer", "text-buffer"));
    EXPECT_TRUE(WaitPixel("payment_ready", band, [](const std::array<uint8_t, 3>& c) {
        return Near(c, 0x20, 0x80, 0x40);
    })) << "the ready header's band is not drawn";
}

}  // namespace
