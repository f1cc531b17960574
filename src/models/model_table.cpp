/*
 * Holds the fixed list of sensor models and looks them up by code. The table is built on the first
 * call to Models and shared by later ones.
 */
#include "models/model_table.h"

namespace kvexmodels {

const std::vector<Model>& Models() {
    // Codes 1..10 in name order; the sensors report them in their identification reply.
    static const std::vector<Model> table = {
        {1, "TYPE-A", 1, DisplayGroup::Step01Decimals3},
        {2, "TYPE-B", 1, DisplayGroup::Step01Decimals2},
        {3, "TYPE-C", 1, DisplayGroup::Step02Decimals2},
        {4, "TYPE-D", 1, DisplayGroup::Decimals2},
        {5, "TYPE-E", 1, DisplayGroup::Decimals2},
        {6, "TYPE-F", 1, DisplayGroup::Decimals2},
        {7, "TYPE-G", 1, DisplayGroup::Decimals2},
        {8, "TYPE-H", 1, DisplayGroup::Decimals2},
        {9, "TYPE-I", 1, DisplayGroup::Decimals2},
        {10, "TYPE-J", 4, DisplayGroup::None},
    };
    return table;
}

// The returned pointer refers into the static table, so it stays valid until program exit and must
// not be freed.
const Model* FindModel(uint16_t code) {
    for (const Model& m : Models()) {
        if (m.code == code) return &m;
    }
    return nullptr;
}

}  // namespace kvexmodels
