#include "dioexport/fold.h"

unsigned char FoldByte(unsigned char c) {
  switch (c) {
    case 0x83:
    case 0x84:
    case 0x85: c = 'a'; break;  // â ä à
    case 0x82:
    case 0x88:
    case 0x89:
    case 0x8A: c = 'e'; break;  // é ê ë è
    case 0x8B:
    case 0x8C: c = 'i'; break;  // ï î
    case 0x93:
    case 0x94: c = 'o'; break;  // ô ö
    case 0x97: c = 'u'; break;  // ù
    default: break;
  }
  return static_cast<unsigned char>(c | 0x20);
}

Text FoldWord(const Text& word) {
  Text folded = word;
  for (std::size_t i = 0; i < folded.size(); ++i) folded.Ch[i] = FoldByte(folded.Ch[i]);
  return folded;
}
