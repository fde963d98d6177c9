// Writes the seed corpus in fuzz/corpus/: every variant the decoder tests build, one file each.
// Usage: bmp_make_corpus DIRECTORY
#include "bmp_variants.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: bmp_make_corpus DIRECTORY\n";
    return 2;
  }
  for (const auto& variant : bmp_builder::Variants()) {
    const auto bytes = bmp_builder::Build(variant.layout);
    const std::string path = std::string(argv[1]) + "/" + variant.name + ".bmp";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << path << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
