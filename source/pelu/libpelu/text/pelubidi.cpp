/*
 * Works out the display order of a line of code points by the rules of the Unicode bidirectional
 * algorithm, whose rule names (W1, N0, L2) mark the steps. pelubidi gives each character a class
 * and a level, cuts the line into runs of equal level, has prv_resolve_run settle each run, and
 * then reverses stretches by level. The rules share one tChar array; removed control characters
 * stay in it and are skipped through tRunView. The text keeps its logical order and only has
 * characters mirrored in place, while the new order goes into a separate index array. When the
 * line turns out to be purely left to right, neither array is written.
 */
#include "source/pelu/libpelu/text/pelubidi.h"

#include <cstring>

#include "qx_private/qx_gui/qx_gui_vimo_ctx.h"
#include "source/pelu/libpelu/pelulib/pelu_log.h"
#include "source/pelu/libpelu/text/pelubidi_tables.h"

namespace {

constexpr int32_t kAllocKindText = 3;
// The character takes no part in the rules but keeps its slot, so indices into text, order and the
// record array stay the same.
constexpr uint8_t kRemoved = 0x01;
constexpr uint8_t kNsmAfterBracket = 0x02;

// cls is overwritten rule by rule, while initial keeps the class from the table. The bracket step
// and L1 need the latter: they ask what a character was, not what it was resolved to.
struct tChar {
    uint8_t level;
    uint8_t cls;      // current class
    uint8_t initial;  // class before resolution
    uint8_t flags;
};

// A run starts on a kept character, but removed ones may lie further inside it, so walk it with
// tRunView and not by plain index.
struct tRun {
    int32_t start;  // index of the first kept character
    int32_t end;    // one past the last character
};

bool prv_is_strong_r(uint8_t c) { return c == kpelu_bidi_R || c == kpelu_bidi_AL; }

// The neutrals that N1 and N2 resolve. Isolate controls are not listed because they are marked as
// removed before any run is built.
bool prv_is_ni(uint8_t c) { return c == kpelu_bidi_B || c == kpelu_bidi_S || c == kpelu_bidi_WS || c == kpelu_bidi_ON; }

// L or R as N1 and N0 see a resolved class; 0 for neutrals.
uint8_t prv_strong_dir(uint8_t c) {
    if (c == kpelu_bidi_L) return kpelu_bidi_L;
    // Numbers count as right-to-left here, so a space between a Hebrew word and a number joins
    // them.
    if (c == kpelu_bidi_R || c == kpelu_bidi_AL || c == kpelu_bidi_EN || c == kpelu_bidi_AN) return kpelu_bidi_R;
    // Works as a "no direction" value only as long as neither kpelu_bidi_L nor kpelu_bidi_R is 0
    // in the enum. The override field in pelubidi relies on the same.
    return 0;
}

// Steps over the kept characters of one run. The two ends are reported differently: Next gives the
// run's end and Prev gives -1, even when the run starts far into the line.
class tRunView {
public:
    tRunView(tChar* chars, const tRun& run) : chars_(chars), run_(run) {}
    // The next kept character after i within the run, or run end.
    int32_t Next(int32_t i) const {
        for (++i; i < run_.end; ++i) {
            if (!(chars_[i].flags & kRemoved)) return i;
        }
        return run_.end;
    }
    int32_t Prev(int32_t i) const {
        for (--i; i >= run_.start; --i) {
            if (!(chars_[i].flags & kRemoved)) return i;
        }
        return -1;
    }
    int32_t First() const { return (chars_[run_.start].flags & kRemoved) ? Next(run_.start) : run_.start; }
    int32_t End() const { return run_.end; }

private:
    tChar* chars_;
    tRun run_;
};

// Rule N0: gives both brackets of a pair one direction, so that they mirror and move together. It
// first collects the pairs, then resolves them from the outermost inwards. It runs after the weak
// rules, because it needs the final classes of the numbers.
void prv_resolve_brackets(const uint32_t* text, tChar* chars, const tRunView& v, uint8_t sos, uint8_t embedding) {
    struct tOpen {
        uint32_t closer;
        int32_t at;
    } stack[PELU_BIDI_BRACKETS];
    int32_t depth = 0;
    struct tPair {
        int32_t open;
        int32_t close;
    };
    // Pairs are few; those beyond this many stay unresolved.
    constexpr int32_t kMaxPairs = 64;
    tPair pairs[kMaxPairs];
    int32_t pair_count = 0;
    for (int32_t i = v.First(); i < v.End(); i = v.Next(i)) {
        // A bracket inside a directional override already has the class L or R and is left alone.
        if (chars[i].cls != kpelu_bidi_ON) continue;
        const uint32_t c = text[i];
        if (c == '(' || c == '[') {
            if (depth == PELU_BIDI_BRACKETS) {
                pelu_log("Too complex paired brackets");
                // Gives up on the whole run: pairs found so far are dropped too, and all its
                // brackets fall to N1 and N2 as ordinary neutrals.
                return;
            }
            stack[depth++] = {c == '(' ? uint32_t(')') : uint32_t(']'), i};
        } else if (c == ')' || c == ']') {
            // Searches from the innermost opener outwards. A match also discards the openers above
            // it: in "([)]" the ")" pairs with "(" and drops "[", so the "]" finds nothing. A
            // closer without a match leaves the stack as it was.
            for (int32_t k = depth - 1; k >= 0; --k) {
                if (stack[k].closer == c) {
                    if (pair_count < kMaxPairs) pairs[pair_count++] = {stack[k].at, i};
                    depth = k;
                    break;
                }
            }
        }
    }
    // In order of their openers.
    for (int32_t a = 1; a < pair_count; ++a) {
        // Pairs are found in the order of their closers, so "([])" yields the inner one first. The
        // insertion sort puts the outer one first, because an inner pair may look back at the
        // direction just given to the outer opener.
        for (int32_t b = a; b > 0 && pairs[b - 1].open > pairs[b].open; --b) {
            const tPair t = pairs[b];
            pairs[b] = pairs[b - 1];
            pairs[b - 1] = t;
        }
    }
    for (int32_t p = 0; p < pair_count; ++p) {
        bool same = false;
        bool opposite = false;
        // Looks for strong characters inside the pair. One that matches the embedding direction
        // decides the case, even if opposite ones are there as well.
        for (int32_t i = v.Next(pairs[p].open); i < pairs[p].close; i = v.Next(i)) {
            const uint8_t d = prv_strong_dir(chars[i].cls);
            if (d == embedding)
                same = true;
            else if (d != 0)
                opposite = true;
        }
        uint8_t set = 0;
        if (same) {
            set = embedding;
        } else if (opposite) {
            // Only opposite text inside: the context before the opener decides. In a right-to-left
            // run, "a (b)" has the L of "a" before the bracket, so both brackets become L. With
            // nothing strong before it, the start of the run counts.
            uint8_t before = sos;
            for (int32_t i = v.Prev(pairs[p].open); i >= 0; i = v.Prev(i)) {
                const uint8_t d = prv_strong_dir(chars[i].cls);
                if (d != 0) {
                    before = d;
                    break;
                }
            }
            set = before != embedding ? before : embedding;
        }
        // Nothing strong inside the pair, so the brackets stay neutral for N1 and N2.
        if (set == 0) continue;
        for (int32_t at : {pairs[p].open, pairs[p].close}) {
            chars[at].cls = set;
            // Combining marks after a bracket must follow it. W1 gave them the bracket's old
            // neutral class, so they are recognised by their initial class.
            for (int32_t i = v.Next(at); i < v.End() && chars[i].initial == kpelu_bidi_NSM; i = v.Next(i)) {
                chars[i].cls = set;
            }
        }
    }
}

// Resolves one level run in place. Each rule reads the classes the one before it left, so the
// order of the loops matters. sos and eos stand in for the neighbours beyond the two ends.
void prv_resolve_run(uint32_t* text, tChar* chars, const tRun& run, uint8_t sos, uint8_t eos) {
    tRunView v(chars, run);
    const int32_t first = v.First();
    // Taken once up front: every character in the run still has the same level here, and the last
    // loop changes them one by one.
    const uint8_t level = chars[first].level;
    // W1
    uint8_t prev = sos;
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        // Because prev takes the rewritten class, a series of marks all get the class of the same
        // base. A mark at the start of the run takes sos.
        if (chars[i].cls == kpelu_bidi_NSM) chars[i].cls = prev;
        prev = chars[i].cls;
    }
    // W2, W3
    uint8_t strong = sos;
    // European digits after an Arabic letter become Arabic numbers. This has to finish before the
    // next loop turns AL into R, after which the two could no longer be told apart.
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        uint8_t& c = chars[i].cls;
        if (c == kpelu_bidi_L || c == kpelu_bidi_R || c == kpelu_bidi_AL)
            strong = c;
        else if (c == kpelu_bidi_EN && strong == kpelu_bidi_AL)
            c = kpelu_bidi_AN;
    }
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        if (chars[i].cls == kpelu_bidi_AL) chars[i].cls = kpelu_bidi_R;
    }
    // W4
    for (int32_t i = v.Next(first); i < v.End(); i = v.Next(i)) {
        const int32_t p = v.Prev(i);
        const int32_t n = v.Next(i);
        if (p < 0 || n >= v.End()) continue;
        const uint8_t c = chars[i].cls, a = chars[p].cls, b = chars[n].cls;
        if (c == kpelu_bidi_ES && a == kpelu_bidi_EN && b == kpelu_bidi_EN)
            chars[i].cls = kpelu_bidi_EN;
        else if (c == kpelu_bidi_CS && a == kpelu_bidi_EN && b == kpelu_bidi_EN)
            chars[i].cls = kpelu_bidi_EN;
        else if (c == kpelu_bidi_CS && a == kpelu_bidi_AN && b == kpelu_bidi_AN)
            chars[i].cls = kpelu_bidi_AN;
    }
    // W5
    for (int32_t i = first; i < v.End();) {
        if (chars[i].cls != kpelu_bidi_ET) {
            i = v.Next(i);
            continue;
        }
        int32_t end = i;
        while (end < v.End() && chars[end].cls == kpelu_bidi_ET) end = v.Next(end);
        const int32_t before = v.Prev(i);
        const bool en =
            (before >= 0 && chars[before].cls == kpelu_bidi_EN) || (end < v.End() && chars[end].cls == kpelu_bidi_EN);
        if (en) {
            for (int32_t k = i; k < end; k = v.Next(k)) chars[k].cls = kpelu_bidi_EN;
        }
        i = end;
    }
    // W6
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        uint8_t& c = chars[i].cls;
        // Separators and terminators that joined no number become plain neutrals.
        if (c == kpelu_bidi_ES || c == kpelu_bidi_ET || c == kpelu_bidi_CS) c = kpelu_bidi_ON;
    }
    // W7
    strong = sos;
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        uint8_t& c = chars[i].cls;
        if (c == kpelu_bidi_L || c == kpelu_bidi_R)
            strong = c;
        else if (c == kpelu_bidi_EN && strong == kpelu_bidi_L)
            c = kpelu_bidi_L;
    }
    const uint8_t embedding = (level & 1) ? kpelu_bidi_R : kpelu_bidi_L;
    prv_resolve_brackets(text, chars, v, sos, embedding);
    // N1, N2
    for (int32_t i = first; i < v.End();) {
        if (!prv_is_ni(chars[i].cls)) {
            i = v.Next(i);
            continue;
        }
        int32_t end = i;
        while (end < v.End() && prv_is_ni(chars[end].cls)) end = v.Next(end);
        const int32_t p = v.Prev(i);
        const uint8_t before = p >= 0 ? prv_strong_dir(chars[p].cls) : sos;
        const uint8_t after = end < v.End() ? prv_strong_dir(chars[end].cls) : eos;
        const uint8_t set = (before != 0 && before == after) ? before : embedding;
        for (int32_t k = i; k < end; k = v.Next(k)) chars[k].cls = set;
        i = end;
    }
    // I1, I2
    for (int32_t i = first; i < v.End(); i = v.Next(i)) {
        const uint8_t c = chars[i].cls;
        if ((level & 1) == 0) {
            if (c == kpelu_bidi_R)
                chars[i].level = level + 1;
            else if (c == kpelu_bidi_AN || c == kpelu_bidi_EN)
                chars[i].level = level + 2;
        } else if (c == kpelu_bidi_L || c == kpelu_bidi_EN || c == kpelu_bidi_AN) {
            chars[i].level = level + 1;
        }
    }
}

// Reverses the half-open range from..to. The records move along with the indices, since the next
// lower level is searched on the already reversed line. The text is not moved.
void prv_reverse(uint32_t* text, tChar* chars, int32_t* order, int32_t from, int32_t to) {
    for (--to; from < to; ++from, --to) {
        const int32_t o = order[from];
        order[from] = order[to];
        order[to] = o;
        const tChar c = chars[from];
        chars[from] = chars[to];
        chars[to] = c;
        (void)text;
    }
}

}  // namespace

// Binary search over ranges, which have to be sorted and must not overlap. A range stores its
// length less one, so first 0x41 with 25 covers 0x41 to 0x5A inclusive. A code point in no range
// counts as L.
uint8_t pelubidi_class(uint32_t c) {
    uint32_t lo = 0, hi = PELU_BIDI_CLASS_COUNT;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const PELUbidiClassRange& r = PELU_BIDI_CLASSES[mid];
        if (c < r.first)
            hi = mid;
        else if (c > r.first + r.count_less_one)
            lo = mid + 1;
        else
            return r.bidi_class;
    }
    return kpelu_bidi_L;
}

uint32_t pelubidi_mirror(uint32_t c) {
    uint32_t lo = 0, hi = PELU_BIDI_MIRROR_COUNT;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (c < PELU_BIDI_MIRRORS[mid].code_point)
            hi = mid;
        else if (c > PELU_BIDI_MIRRORS[mid].code_point)
            lo = mid + 1;
        else
            return PELU_BIDI_MIRRORS[mid].mirrored;
    }
    // A character without a mirrored partner stands for itself, so callers can apply this to any
    // character.
    return c;
}

// On return, order[i] is the logical index of the character shown at place i, so the visual line
// is read as text[order[i]]. direction is both input and output: it takes left-to-right,
// right-to-left or automatic and returns the paragraph level, 0 or 1.
int32_t pelubidi(PELUglueContext* glue, uint32_t* text, int32_t* order, int32_t count, int32_t* direction,
                 int32_t* left_to_right) {
    if (text == nullptr || order == nullptr || direction == nullptr || left_to_right == nullptr || count < 0 ||
        *direction < 0 || *direction > 2) {
        return pelu_fail(PELU_ERR_INVALID, "pelubidi", __LINE__);
    }
    // Returns before any output is written, so for an empty line direction and left_to_right keep
    // the caller's values.
    if (count == 0) {
        return 0;
    }
    auto* chars = static_cast<tChar*>(glueAllocMemory(glue, kAllocKindText, sizeof(tChar) * count));
    if (chars == nullptr) {
        return pelu_fail(PELU_ERR_NO_MEMORY, "pelubidi", __LINE__);
    }
    bool any_rtl = false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t c = pelubidi_class(text[i]);
        chars[i] = {0, c, c, 0};
        // Arabic numbers count as well: they rule out the early return below even with no
        // right-to-left letter in the line.
        any_rtl = any_rtl || prv_is_strong_r(c) || c == kpelu_bidi_AN;
    }
    // P2, P3
    uint8_t para = *direction == PELU_BIDI_RTL ? 1 : 0;
    if (*direction == PELU_BIDI_AUTO) {
        // The first strong character decides; digits, spaces and controls are passed over. A line
        // without any strong character becomes left to right.
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t c = chars[i].initial;
            if (c == kpelu_bidi_L || prv_is_strong_r(c)) {
                para = prv_is_strong_r(c) ? 1 : 0;
                break;
            }
        }
    }
    *direction = para;
    // X1-X9
    struct tEntry {
        uint8_t level;
        uint8_t override;
    } stack[PELU_BIDI_STACK];
    int32_t depth = 0;
    // An override of 0 means that characters keep their own class.
    tEntry current = {para, 0};
    for (int32_t i = 0; i < count; ++i) {
        tChar& ch = chars[i];
        const uint8_t c = ch.initial;
        if (c == kpelu_bidi_RLE || c == kpelu_bidi_LRE || c == kpelu_bidi_RLO || c == kpelu_bidi_LRO) {
            // Embeddings nested too deeply fail the whole call. The text and order arrays are
            // still untouched then, but direction is already set.
            if (depth == PELU_BIDI_STACK) {
                glueFreeMemory(glue, chars);
                return pelu_fail(PELU_ERR_OVERFLOW, "pelubidi", __LINE__);
            }
            stack[depth++] = current;
            const bool odd = c == kpelu_bidi_RLE || c == kpelu_bidi_RLO;
            // The next odd or the next even level above the current one. From 0 they are 1 and 2;
            // from 1 they are 3 and 2.
            current.level =
                odd ? static_cast<uint8_t>((current.level + 1) | 1) : static_cast<uint8_t>((current.level + 2) & ~1);
            current.override = c == kpelu_bidi_RLO ? kpelu_bidi_R : c == kpelu_bidi_LRO ? kpelu_bidi_L : 0;
            ch.flags |= kRemoved;
            ch.level = current.level;
        } else if (c == kpelu_bidi_PDF) {
            // A PDF with no open embedding changes nothing.
            if (depth > 0) current = stack[--depth];
            ch.flags |= kRemoved;
            ch.level = current.level;
        } else if (c == kpelu_bidi_LRI || c == kpelu_bidi_RLI || c == kpelu_bidi_FSI || c == kpelu_bidi_PDI ||
                   c == kpelu_bidi_BN) {
            // Isolate controls are treated like other invisible characters: they are removed and
            // open no level of their own.
            ch.flags |= kRemoved;
            ch.level = current.level;
        } else if (c == kpelu_bidi_B) {
            ch.level = para;
        } else {
            ch.level = current.level;
            // Only cls changes; the initial class stays, so L1 still recognises an overridden
            // space or tab.
            if (current.override != 0) ch.cls = current.override;
        }
    }
    // X10: level runs of kept characters.
    int32_t run_capacity = 5;
    auto* runs = static_cast<tRun*>(glueAllocMemory(glue, kAllocKindText, sizeof(tRun) * run_capacity));
    if (runs == nullptr) {
        glueFreeMemory(glue, chars);
        return pelu_fail(PELU_ERR_NO_MEMORY, "pelubidi", __LINE__);
    }
    int32_t run_count = 0;
    bool odd_run = false;
    for (int32_t i = 0; i < count; ++i) {
        if (chars[i].flags & kRemoved) continue;
        // For the run still open, end is one past its last kept character, so this compares two
        // kept characters. Extending to i + 1 also takes in any removed ones between them.
        if (run_count > 0 && chars[runs[run_count - 1].end - 1].level == chars[i].level) {
            runs[run_count - 1].end = i + 1;
            continue;
        }
        if (run_count > 0) {
            // Removed characters between two runs belong to the first.
            runs[run_count - 1].end = i;
        }
        if (run_count == run_capacity) {
            run_capacity *= 2;
            auto* grown =
                static_cast<tRun*>(glueReallocMemory(glue, kAllocKindText, runs, sizeof(tRun) * run_capacity));
            if (grown == nullptr) {
                // The old block is still held when growing fails, so both arrays are released
                // here.
                glueFreeMemory(glue, runs);
                glueFreeMemory(glue, chars);
                return pelu_fail(PELU_ERR_NO_MEMORY, "pelubidi", __LINE__);
            }
            runs = grown;
        }
        runs[run_count++] = {i, i + 1};
        // Catches a line with right-to-left levels but no right-to-left characters, such as Latin
        // text in an RTL embedding, which must still be reordered.
        odd_run = odd_run || (chars[i].level & 1);
    }
    // A removed character's level is that of the run it sits in, for reordering.
    for (int32_t r = 0; r < run_count; ++r) {
        const uint8_t level = chars[runs[r].start].level;
        for (int32_t i = runs[r].start; i < runs[r].end; ++i) chars[i].level = level;
    }
    // Removed characters ahead of the first run get the paragraph level. With no run at all, this
    // covers the whole line.
    for (int32_t i = 0; i < (run_count > 0 ? runs[0].start : count); ++i) chars[i].level = para;
    if (run_count > 0) {
        for (int32_t i = runs[run_count - 1].end; i < count; ++i) {
            chars[i].level = chars[runs[run_count - 1].start].level;
        }
    }
    for (int32_t r = 0; r < run_count; ++r) {
        const uint8_t level = chars[runs[r].start].level;
        const uint8_t before = r > 0 ? chars[runs[r - 1].start].level : para;
        const uint8_t after = r + 1 < run_count ? chars[runs[r + 1].start].level : para;
        // The higher of two adjoining levels sets the direction at the border: 0 next to 1 gives
        // R, and 1 next to 2 gives L.
        const uint8_t sos = ((level > before ? level : before) & 1) ? kpelu_bidi_R : kpelu_bidi_L;
        const uint8_t eos = ((level > after ? level : after) & 1) ? kpelu_bidi_R : kpelu_bidi_L;
        prv_resolve_run(text, chars, runs[r], sos, eos);
    }
    glueFreeMemory(glue, runs);
    // L1
    bool trailing = true;
    // Walks back from the end, so that spaces at the end of the line or before a tab or paragraph
    // separator return to the paragraph level. Removed characters between them do not interrupt
    // the stretch. The initial class is tested because the neutral rules have replaced cls.
    for (int32_t i = count - 1; i >= 0; --i) {
        const uint8_t c = chars[i].initial;
        if (chars[i].flags & kRemoved) {
            if (trailing) chars[i].level = para;
            continue;
        }
        if (c == kpelu_bidi_S || c == kpelu_bidi_B) {
            chars[i].level = para;
            trailing = true;
        } else if (c == kpelu_bidi_WS && trailing) {
            chars[i].level = para;
        } else {
            trailing = false;
        }
    }
    *left_to_right = (!any_rtl && !odd_run) ? 1 : 0;
    // order is not filled in on this path, so a caller has to check left_to_right before reading
    // it.
    if (*left_to_right) {
        glueFreeMemory(glue, chars);
        return 0;
    }
    // L4, before the records move with the reordering.
    for (int32_t i = 0; i < count; ++i) {
        // An odd level shows the character from right to left, so "(" is replaced by ")" to keep
        // facing its content.
        if (chars[i].level & 1) text[i] = pelubidi_mirror(text[i]);
        order[i] = i;
    }
    // L2
    uint8_t highest = 0, lowest_odd = 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t l = chars[i].level;
        if (l > highest) highest = l;
        if ((l & 1) && l < lowest_odd && l < 12) lowest_odd = l;
    }
    // 0xFF means that no odd level was found, as with Arabic digits alone at level 2: order then
    // stays as the identity.
    if (lowest_odd != 0xFF) {
        // Reverses every stretch at or above each level, from the highest down. Levels 1 1 2 2
        // start as 0 1 2 3; level 2 gives 0 1 3 2 and level 1 gives 2 3 1 0, so the number comes
        // first and its digits still read left to right.
        for (int32_t level = highest; level >= lowest_odd; --level) {
            for (int32_t i = 0; i < count;) {
                if (chars[i].level < level) {
                    ++i;
                    continue;
                }
                int32_t end = i;
                while (end < count && chars[end].level >= level) ++end;
                prv_reverse(text, chars, order, i, end);
                i = end;
            }
        }
    }
    glueFreeMemory(glue, chars);
    return 0;
}
