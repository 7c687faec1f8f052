#pragma once
#include <QRandomGenerator>
#include <functional>

namespace oa {

// Where a command's random generator gets its seed. Each command seeds one generator once and draws every
// number it needs from it; tests hand in a fixed seed so the draws repeat.
using SeedSource = std::function<quint64()>;

inline SeedSource systemSeed()
{
    return [] { return QRandomGenerator::system()->generate64(); };
}

inline SeedSource fixedSeed(quint64 seed)
{
    return [seed] { return seed; };
}

}  // namespace oa
