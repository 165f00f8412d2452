#pragma once
// The table-driven character machines of the markup parser and the text
// decoder: each state is an ordered list of rows {next state, test, action};
// the first row whose test accepts the character wins and every state ends
// with a row that accepts anything. A next state of PELU_FSM_RETURN pops the
// state stack.
#include <cstdint>

constexpr int8_t PELU_FSM_RETURN = -1;

enum ePeluFsmTest : uint8_t {
    kpelu_fsm_any = 0,
    kpelu_fsm_char,    // exactly the row's character
    kpelu_fsm_space,   // 9, 10, 13, 32
    kpelu_fsm_letter,  // A-Z, a-z
    kpelu_fsm_digit,
    kpelu_fsm_hex,
    kpelu_fsm_alnum,       // letter or digit
    kpelu_fsm_name,        // letter, digit, '-', '_'
    kpelu_fsm_name_colon,  // name character or ':'
};

template <typename Machine>
struct tPeluFsmRow {
    int8_t next;
    uint8_t test;
    char c;
    void (*action)(Machine* m, char c);
};

// The test sees the byte as a signed char: bytes of 128 and above belong to no
// class but "any".
inline bool pelu_fsm_accepts(uint8_t test, char want, char c) {
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool digit = c >= '0' && c <= '9';
    switch (test) {
        case kpelu_fsm_any: return true;
        case kpelu_fsm_char: return c == want;
        case kpelu_fsm_space: return c == 9 || c == 10 || c == 13 || c == 32;
        case kpelu_fsm_letter: return letter;
        case kpelu_fsm_digit: return digit;
        case kpelu_fsm_hex: return digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        case kpelu_fsm_alnum: return letter || digit;
        case kpelu_fsm_name: return letter || digit || c == '-' || c == '_';
        case kpelu_fsm_name_colon: return letter || digit || c == '-' || c == '_' || c == ':';
        default: return false;
    }
}

// Runs one character through the machine: Machine has `states[16]` (int8_t),
// `depth`, and a static table `rows(state)` returning the state's rows.
template <typename Machine, typename Rows>
inline void pelu_fsm_step(Machine* m, Rows rows, char c) {
    const tPeluFsmRow<Machine>* row = rows(m->states[m->depth]);
    while (!pelu_fsm_accepts(row->test, row->c, c)) row++;
    m->states[m->depth] = row->next;
    if (row->action != nullptr) row->action(m, c);
    while (m->states[m->depth] == PELU_FSM_RETURN && m->depth > 0) m->depth--;
}

template <typename Machine>
inline void pelu_fsm_push(Machine* m, int8_t state) {
    if (m->depth >= 15) return;
    m->depth++;
    m->states[m->depth] = state;
}
