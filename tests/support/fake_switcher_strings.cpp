/*
 * Serves system strings from a map that tests fill, through the same functions the switcher's
 * bundle provides. Setting or clearing a text also installs the function table, so lookups reach
 * this map; a mutex guards it.
 */
#include "tests/support/fake_switcher_strings.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "products/common/src/qx_apps/switcher/switcher_strings.h"
#include "products/common/src/vimo_stubs/qx_vos_i18n_sim.h"

namespace {
std::mutex s_mutex;
std::map<uint32_t, std::string> s_texts;
const tQxVosI18nSysStrings kFakeBundle = {Switcher_Strings_Bind, Switcher_Strings_Get, Switcher_Strings_GetIndexed,
                                          Switcher_Strings_Count};
}  // namespace

// Setting or clearing texts installs this bundle as the system's, as start-up
// installs the switcher's.
void FakeSwitcherStrings_Set(uint32_t string_id, const char* text) {
    Qx_Vos_I18n_SetSysStrings(&kFakeBundle);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_texts[string_id] = text;
}

void FakeSwitcherStrings_Clear() {
    Qx_Vos_I18n_SetSysStrings(&kFakeBundle);
    std::lock_guard<std::mutex> lock(s_mutex);
    s_texts.clear();
}

void Switcher_Strings_SetBundle(const void* table) { (void)table; }

int32_t Switcher_Strings_Bind(const char* key) {
    std::lock_guard<std::mutex> lock(s_mutex);
    // A key is an underscore followed by the text: "_Close" finds the id whose text is "Close".
    // The map is sorted, so the lowest id wins when texts are equal, and -1 means no match.
    for (const auto& [id, text] : s_texts) {
        if (key != nullptr && key[0] == '_' && text == key + 1) {
            return static_cast<int32_t>(id);
        }
    }
    return -1;
}

const char* Switcher_Strings_Get(uint32_t string_id) {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto found = s_texts.find(string_id);
    // The pointer leads into the map and outlives the lock, so it holds just until that text is
    // set again or the map is cleared.
    return found != s_texts.end() ? found->second.c_str() : nullptr;
}

eQxStatus Switcher_Strings_GetIndexed(uint32_t string_id, uint32_t* length) {
    const char* text = Switcher_Strings_Get(string_id);
    // An id without a text leaves *length untouched; otherwise the length is in bytes without the
    // terminator.
    if (text == nullptr) {
        return kqx_invalid_param;
    }
    if (length != nullptr) {
        *length = static_cast<uint32_t>(strlen(text));
    }
    return kqx_ok;
}

// The fixed size of the bundle, whatever number of texts the test has set.
uint32_t Switcher_Strings_Count() { return SWITCHER_SYSTEM_STRING_COUNT; }
uint32_t Switcher_Strings_DataSize() { return SWITCHER_SYSTEM_STRING_DATA_SIZE; }

const char* FakeSwitcherStrings_Get(uint32_t string_id) { return Switcher_Strings_Get(string_id); }
