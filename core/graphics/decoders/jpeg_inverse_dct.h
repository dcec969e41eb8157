// JpegInverseDct: the fixed-point inverse DCT of one 8 x 8 block, with
// dequantisation folded into its column pass and results brought to 0..255
// through a range-limit table.
//
// Core thread only.
#pragma once

#include <cstdint>

// coefficients: 64 in zigzag order; quant: 64 scaled entries in natural
// order; writes 8 rows of 8 samples, stride bytes apart.
void JpegInverseDct(const uint32_t* quant, int32_t stride, const int16_t* coefficients,
                    uint8_t* output);
// The same over coefficients already in natural order.
void JpegInverseDctNatural(const uint32_t* quant, int32_t stride, const int16_t* coefficients,
                           uint8_t* output);
