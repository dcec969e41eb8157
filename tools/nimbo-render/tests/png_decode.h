// A PNG file read back by python3's zlib, for the tool's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// A PNG read back by python3's zlib, as rows of 0xRRGGBB words.
inline std::vector<uint32_t> DecodePng(const std::string& path, int* width, int* height) {
  // A decompressed row is s = w*3+1 bytes, a filter byte and then RGB triples, so 901 at width
  // 300; requiring filter 0 lets samples be read directly.
  const std::string script =
      "import struct,sys,zlib\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "assert d[:8]==b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "p=8;idat=b''\n"
      "while p<len(d):\n"
      " n,t=struct.unpack('>I4s',d[p:p+8]);c=d[p+8:p+8+n]\n"
      " assert zlib.crc32(t+c)==struct.unpack('>I',d[p+8+n:p+12+n])[0]\n"
      " if t==b'IHDR': w,h,bits,kind=struct.unpack('>IIBB',c[:10])\n"
      " if t==b'IDAT': idat+=c\n"
      " p+=12+n\n"
      "assert bits==8 and kind==2\n"
      "raw=zlib.decompress(idat);s=w*3+1\n"
      "print(w,h)\n"
      "for y in range(h):\n"
      " r=raw[y*s:(y+1)*s];assert r[0]==0\n"
      " print(' '.join('%06x'%((r[1+3*x]<<16)|(r[2+3*x]<<8)|r[3+3*x]) for x in range(w)))\n";
  const std::string script_path = path + ".py";
  // The temporary stream closes at the end of this statement, so the script is written out before
  // python3 opens it.
  std::ofstream(script_path) << script;
  std::FILE* pipe = popen(("python3 " + script_path + " " + path).c_str(), "r");
  std::vector<uint32_t> pixels;
  *width = *height = 0;
  if (!pipe) return pixels;
  // The size is printed only once the signature, CRC and format asserts hold; otherwise both sizes
  // stay 0 and the result is empty.
  if (std::fscanf(pipe, "%d %d", width, height) == 2) {
    unsigned value;
    while (std::fscanf(pipe, "%x", &value) == 1) pixels.push_back(value);
  }
  pclose(pipe);
  // PaintedPage's rmdir needs an empty folder, so the script must go too.
  std::remove(script_path.c_str());
  return pixels;
}

