// The PIN keypad.
#include "products/common/src/qx_apps/widgets/qx_keypad.h"

#include "products/common/src/qx_apps/widgets/tests/qx_small_widgets_fixture.h"

namespace {

class Keypad : public SmallWidgetTest {
protected:
    static std::string Key(const std::string& id, int32_t x, int32_t y) {
        return "<use id=\"" + id + "\" type=\"keypad-button\" pointer-events=\"all\" x=\"" + std::to_string(x) +
               "\" y=\"" + std::to_string(y) + "\" width=\"40\" height=\"40\"/>";
    }
    static std::string Dot(int n) {
        return "<g id=\"keypad-dot-" + std::to_string(n) + "\"><text id=\"pin-text\" x=\"0\" y=\"0\">00</text></g>";
    }
    PELUview* Pad(const char* kind = "use") {
        static int n = 0;
        std::string keys;
        for (int d = 0; d <= 9; ++d) keys += Key(std::to_string(d), 10 + 20 * d, 50 + d);
        keys += Key("d", 250, 250);
        std::string dots;
        for (int i = 1; i <= 4; ++i) dots += Dot(i);
        return Open("/mnt/assets/widgets/keypad" + std::to_string(++n) + ".view",
                    std::string("<svg id=\"root\" type=\"test-recorder\"><") + kind +
                        " id=\"pad\" type=\"keypad\" data-size=\"16\" system-events=\"all\" x=\"0\" y=\"0\" "
                        "width=\"336\" height=\"336\">" +
                        keys + "<use id=\"keypad-highlight\" x=\"0\" y=\"0\" width=\"40\" height=\"40\"/>" + dots +
                        "</" + kind + "></svg>");
    }
    void Touch(PELUview* v, const char* key, uint32_t code, int64_t data = 1) {
        Pointer(v, Elem(v, key), code, 20, 20, data);
    }
    // Finger onto the key, down, up.
    void Tap(PELUview* v, const char* key) {
        Touch(v, key, 8);
        Touch(v, key, QX_EV_MOUSEDOWN);
        Touch(v, key, QX_EV_MOUSEUP);
    }
    int32_t Pin(PELUview* v) {
        int32_t pin = 12345;
        Send(v, Elem(v, "pad"), QX_EV_GETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, Word(&pin));
        return pin;
    }
    int32_t Changes() { return static_cast<int32_t>(Of(52).size()); }
};

TEST_F(Keypad, FourDigitsPostOneChangeAndReadAsOnePinWord) {
    PELUview* v = Pad();
    ASSERT_NE(v, nullptr);
    Tap(v, "1");
    Tap(v, "2");
    Tap(v, "3");
    EXPECT_EQ(Pin(v), -1) << "three digits";
    EXPECT_EQ(Changes(), 0);
    EXPECT_EQ(LastFired("d"), 26u) << "the delete key shows once a digit is in";
    Tap(v, "4");
    EXPECT_EQ(Changes(), 1);
    EXPECT_EQ(Pin(v), 1 | 2 << 8 | 3 << 16 | 4 << 24);
    EXPECT_EQ(Fired("keypad-dot-4"), (std::vector<uint32_t>{23, 22, 21})) << "reset, then filled";
    Tap(v, "5");
    EXPECT_EQ(Changes(), 1) << "a fifth digit changes nothing";
    EXPECT_EQ(Pin(v), 1 | 2 << 8 | 3 << 16 | 4 << 24);
    Tap(v, "d");
    EXPECT_EQ(Pin(v), -1);
    KeypadCb cb = Data<KeypadCb>(v, "pad");
    EXPECT_EQ(cb.count, 3);
    EXPECT_EQ(cb.digits[3], 0) << "the deleted digit does not stay in the block";
    EXPECT_EQ(LastFired("keypad-dot-4"), 23u);
    Tap(v, "d");
    Tap(v, "d");
    Tap(v, "d");
    EXPECT_EQ(LastFired("d"), 27u) << "empty again: the delete key hides";
    Tap(v, "d");
    EXPECT_EQ(Data<KeypadCb>(v, "pad").count, 0) << "delete on empty stays empty";
}

TEST_F(Keypad, OnlyALiftOnTheKeyStillUnderTheFingerEntersIt) {
    PELUview* v = Pad();
    ASSERT_NE(v, nullptr);
    Touch(v, "7", 8);
    Touch(v, "7", QX_EV_MOUSEDOWN);
    Touch(v, "7", 9);  // slid off
    Touch(v, "7", QX_EV_MOUSEUP);
    EXPECT_EQ(Data<KeypadCb>(v, "pad").count, 0);
    Touch(v, "7", 8);
    Touch(v, "7", QX_EV_MOUSEDOWN);
    Touch(v, "7", QX_EV_MOUSEUP, PELU_WORD_UNDEFINED);
    EXPECT_EQ(Data<KeypadCb>(v, "pad").count, 0) << "an undefined data word is no release";
    Touch(v, "7", QX_EV_MOUSEUP);
    EXPECT_EQ(Data<KeypadCb>(v, "pad").count, 1) << "still pressed: the real lift enters";
    EXPECT_EQ(Data<KeypadCb>(v, "pad").digits[0], 7);
}

TEST_F(Keypad, SlidingOntoAKeyMovesTheHighlightAndPreviewsTheNextDot) {
    PELUview* v = Pad();
    ASSERT_NE(v, nullptr);
    Tap(v, "5");
    Touch(v, "5", 8);
    Touch(v, "5", QX_EV_MOUSEDOWN);
    Touch(v, "5", 9);
    fired_events().clear();
    Touch(v, "d", 8);  // still pressed: onto the delete key
    EXPECT_EQ(Qx_Widget_Word(v, Elem(v, "keypad-highlight"), kpelu_attr_x),
              Qx_Widget_Word(v, Elem(v, "d"), kpelu_attr_x));
    int32_t dot2 = Elem(v, "keypad-dot-2");
    int32_t pin = Qx_Widget_FindBelow(v, dot2, "pin-text");
    int32_t length = 0;
    char buffer[8] = {};
    InLoop([&] {
        default_widget_event(v, PELU_REF_APPLICATION, pin, Now(), 59, sizeof buffer, Word(&length), Word(buffer));
    });
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), "1") << "the delete key's 10, one character";
    EXPECT_EQ(LastFired("keypad-dot-2"), 20u);
    EXPECT_EQ(LastFired("pin-text"), 20u);
    EXPECT_EQ(LastFired("d"), 22u);
}

TEST_F(Keypad, SetvalueClearsOnlyWithAnUndefinedValue) {
    PELUview* v = Pad();
    ASSERT_NE(v, nullptr);
    Tap(v, "9");
    Tap(v, "8");
    EXPECT_EQ(Send(v, Elem(v, "pad"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, 0), 22);
    EXPECT_EQ(Data<KeypadCb>(v, "pad").count, 2) << "refused: the digits stay";
    EXPECT_EQ(Send(v, Elem(v, "pad"), QX_EV_SETVALUE, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED, PELU_WORD_UNDEFINED),
              0);
    KeypadCb cb = Data<KeypadCb>(v, "pad");
    EXPECT_EQ(cb.count, 0);
    for (uint8_t d : cb.digits) EXPECT_EQ(d, 0) << "no digit stays in the block after a reset";
    EXPECT_EQ(LastFired("d"), 27u);
    EXPECT_EQ(LastFired("keypad-highlight"), 23u);
}

TEST_F(Keypad, WrongElementsAreRefused) {
    PELUview* v = Pad("svg");
    ASSERT_NE(v, nullptr);
    // an svg keypad takes digits but tells no one
    for (const char* k : {"1", "2", "3", "4"}) Tap(v, k);
    EXPECT_EQ(Pin(v), 1 | 2 << 8 | 3 << 16 | 4 << 24);
    EXPECT_EQ(Changes(), 0);
    PELUview* w = Open("/mnt/assets/widgets/keypad-bad.view",
                       "<svg id=\"root\"><svg id=\"pad\" type=\"keypad\" data-size=\"12\" width=\"9\" height=\"9\"/>"
                       "<svg id=\"k\" type=\"keypad-button\" width=\"9\" height=\"9\"/></svg>");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Send(w, Elem(w, "pad"), QX_EV_GETVALUE, 0, 0, 0), 22) << "data-size 12";
    EXPECT_EQ(Pointer(w, Elem(w, "k"), QX_EV_MOUSEDOWN, 1, 1, 1), 22) << "a key that is not a use element";
}

}  // namespace
