// The large linkage the JSON benchmarks write and read: N joints with three-letter names and N rods
// naming three joints each, with reals of every kind (whole numbers, thirds, square roots) so that the
// shortest-form search and the decimal reading run as they do on real files.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "bench/HeapCount.h"
#include "linkage/files/Stream.h"
#include "linkage/model/Linkage.h"

/// The linkage of N joints and N rods; ModelBytes is the heap it holds.
inline std::unique_ptr<TLinkage> BigLinkage(int N, long long& ModelBytes) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto name = [](int I) {
        std::string s = "J";
        do {
            s += kLetters[I % 36];
            I /= 36;
        } while (I > 0);
        return s;
    };
    // The joints go through the file reader, which sorts them all at once.
    TMemoryStream joints;
    joints.WriteInt32(N);
    for (int i = 0; i < N; ++i) {
        TConnection c;
        c.Name = name(i);
        c.Position = {static_cast<extended>(i % 1000), static_cast<extended>(i) / 3};
        c.Kind = static_cast<uint8_t>(i % 3);
        c.Color = static_cast<TColor>(i);
        c.WriteToStream(joints);
    }
    TMemoryStream input(joints.Bytes());
    HeapCount::Start();
    auto linkage = std::make_unique<TLinkage>();
    linkage->Connections.load(input);
    for (int i = 0; i < N; ++i)
        linkage->AddRod("R" + std::to_string(i), {static_cast<extended>(i), 1},
                        {static_cast<extended>(i), std::sqrt(static_cast<extended>(i))},
                        {name(i), name((i + 1) % N), name((i + 2) % N)}, 0);
    HeapCount::Stop();
    ModelBytes = HeapCount::Current();
    return linkage;
}
