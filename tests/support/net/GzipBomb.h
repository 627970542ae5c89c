#pragma once
// A valid gzip stream that inflates to `inflatedBytes` zero bytes at about a thousandth of that
// size (3 GiB in about 3 MB), built in milliseconds: for answers that would fill the memory of
// a client that unpacks without a limit.
#include <cstdint>
#include <string>

namespace fakehttp {

std::string gzipBomb(uint64_t inflatedBytes);

} // namespace fakehttp
