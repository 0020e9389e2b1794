#include "scan/pdf_images.h"

// qpdf's headers ask which of its smart pointers a program uses: none.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "content/bounded_pipeline.h"
#include "scan/image_file.h"

namespace zarnex::scanning {
namespace {

// The colours of an image's samples: how many components a sample has,
// and, for an indexed image, the palette the sample picks from (each entry
// of the base space's components, 8 bits each).
struct Colours {
  int components = 0;  // of a sample: 1 for an indexed image or a mask
  int base = 0;        // of the colour a sample stands for
  bool indexed = false;
  std::string palette;
};

// The components of a colour space that is no palette; 0 when not read here.
int components_of(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/DeviceGray" || name == "/G" || name == "/CalGray") return 1;
    if (name == "/DeviceRGB" || name == "/RGB" || name == "/CalRGB") return 3;
    if (name == "/DeviceCMYK" || name == "/CMYK") return 4;
    return 0;
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return 0;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/CalGray") return 1;
  if (family == "/CalRGB") return 3;
  if (family == "/ICCBased" && space.getArrayNItems() >= 2 && space.getArrayItem(1).isStream()) {
    long long n = 0;
    space.getArrayItem(1).getDict().getKey("/N").getValueAsInt(n);
    return n == 1 || n == 3 || n == 4 ? static_cast<int>(n) : 0;
  }
  return 0;
}

bool colours_of(QPDFObjectHandle space, Colours& colours) {
  if (space.isArray() && space.getArrayNItems() == 4 && space.getArrayItem(0).isName() &&
      (space.getArrayItem(0).getName() == "/Indexed" || space.getArrayItem(0).getName() == "/I")) {
    colours.base = components_of(space.getArrayItem(1));
    long long top = 0;
    if (colours.base == 0 || !space.getArrayItem(2).getValueAsInt(top) || top < 0 || top > 255)
      return false;
    QPDFObjectHandle lookup = space.getArrayItem(3);
    const auto needed = static_cast<std::size_t>(top + 1) * static_cast<std::size_t>(colours.base);
    if (lookup.isString()) {
      colours.palette = lookup.getStringValue();
    } else if (lookup.isStream()) {
      content::BoundedPipeline table(needed + 1024);
      bool decoded = false;
      try {
        lookup.pipeStreamData(&table, &decoded, 0, qpdf_dl_specialized, true);
      } catch (const std::exception&) {
      }
      if (!decoded && lookup.getDict().hasKey("/Filter")) return false;
      colours.palette = std::move(table.data());
    }
    if (colours.palette.size() < needed) return false;
    colours.palette.resize(256 * static_cast<std::size_t>(colours.base), '\0');
    colours.components = 1;
    colours.indexed = true;
    return true;
  }
  colours.components = colours.base = components_of(space);
  return colours.components != 0;
}

// Whether /Decode turns the first component around ([1 0 ...]).
bool decode_inverted(QPDFObjectHandle dict) {
  QPDFObjectHandle decode = dict.getKey("/Decode");
  return decode.isArray() && decode.getArrayNItems() >= 2 && decode.getArrayItem(0).isNumber() &&
         decode.getArrayItem(1).isNumber() &&
         decode.getArrayItem(0).getNumericValue() > decode.getArrayItem(1).getNumericValue();
}

// The gray of one colour of @a base components, 8 bits each.
std::uint8_t gray_of(const unsigned char* colour, int base) {
  switch (base) {
    case 1:
      return colour[0];
    case 3:
      return static_cast<std::uint8_t>((299u * colour[0] + 587u * colour[1] + 114u * colour[2] + 500u) /
                                       1000u);
    default: {
      std::uint8_t gray = 0;
      cmyk_to_gray(colour, &gray, 1, false);
      return gray;
    }
  }
}

// Samples of @a bits bits, packed in rows of whole bytes, to gray.
GrayImage samples_to_gray(const std::string& data, int width, int height, int bits,
                          const Colours& colours, bool invert) {
  GrayImage out;
  out.reset(width, height);
  const std::size_t per_row = static_cast<std::size_t>(width) * static_cast<std::size_t>(colours.components);
  const std::size_t row_bytes = (per_row * static_cast<std::size_t>(bits) + 7) / 8;
  const unsigned top = (1u << std::min(bits, 8)) - 1;
  std::vector<unsigned char> colour(static_cast<std::size_t>(colours.components));
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(data.data()) + static_cast<std::size_t>(y) * row_bytes;
    std::uint8_t* line = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    std::size_t sample = 0;
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < colours.components; ++k, ++sample) {
        unsigned value;
        if (bits == 8) {
          value = row[sample];
        } else if (bits == 16) {
          value = row[2 * sample];
        } else {
          const std::size_t bit = sample * static_cast<std::size_t>(bits);
          value = (row[bit / 8] >> (8 - bits - bit % 8)) & top;
        }
        // A palette's index as it is; other samples to 0..255.
        colour[static_cast<std::size_t>(k)] =
            static_cast<unsigned char>(colours.indexed || bits >= 8 ? value : value * 255 / top);
      }
      std::uint8_t gray = colours.indexed
          ? gray_of(reinterpret_cast<const unsigned char*>(colours.palette.data()) +
                        static_cast<std::size_t>(colour[0]) * static_cast<std::size_t>(colours.base),
                    colours.base)
          : gray_of(colour.data(), colours.base);
      line[x] = invert && !colours.indexed ? static_cast<std::uint8_t>(255 - gray) : gray;
    }
  }
  return out;
}

}  // namespace

struct PdfImages::State {
  QPDF pdf;
  bool open = false;
};

PdfImages::PdfImages() : state_(std::make_unique<State>()) {}
PdfImages::~PdfImages() = default;

bool PdfImages::open(std::string_view bytes) {
  try {
    state_->pdf.setSuppressWarnings(true);
    state_->pdf.processMemoryFile("scan", bytes.data(), bytes.size());
    state_->open = true;
  } catch (const std::exception&) {
    state_->open = false;
  }
  return state_->open;
}

GrayImage PdfImages::gray(const PlacedImage& placed, std::uint64_t max_pixels) const {
  const std::uint64_t pixels = static_cast<std::uint64_t>(placed.width) *
                               static_cast<std::uint64_t>(placed.height);
  if (!state_->open || placed.width <= 0 || placed.height <= 0 || pixels > max_pixels) return {};
  try {
    QPDFObjectHandle image = state_->pdf.getObject(placed.object, placed.generation);
    if (!image.isStream()) return {};
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1) filter = filter.getArrayItem(0);
    if (filter.isNameAndEquals("/DCTDecode")) {
      // The JPEG file as it is stored; its reader turns any colours to gray.
      const std::shared_ptr<Buffer> file = image.getRawStreamData();
      ReadImage read = read_jpeg(
          std::string_view(reinterpret_cast<const char*>(file->getBuffer()), file->getSize()),
          max_pixels);
      if (read.status != ReadStatus::kOk || read.image.width != placed.width ||
          read.image.height != placed.height) {
        return {};
      }
      return std::move(read.image);
    }
    Colours colours;
    long long bits = 8;
    const bool mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
    if (mask) {
      colours.components = colours.base = 1;
      bits = 1;
    } else if (!colours_of(dict.getKey("/ColorSpace"), colours) ||
               !dict.getKey("/BitsPerComponent").getValueAsInt(bits) ||
               (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)) {
      return {};
    }
    const std::uint64_t row_bytes =
        (static_cast<std::uint64_t>(placed.width) * static_cast<std::uint64_t>(colours.components) *
             static_cast<std::uint64_t>(bits) + 7) / 8;
    const std::uint64_t needed = row_bytes * static_cast<std::uint64_t>(placed.height);
    // A little more than the image needs is decoded; what lies past it is
    // not looked at.
    content::BoundedPipeline samples(needed + 4096);
    bool decoded = false;
    try {
      image.pipeStreamData(&samples, &decoded, 0, qpdf_dl_specialized, true);
    } catch (const std::exception&) {
    }
    if ((!decoded && !filter.isNull()) || samples.data().size() < needed) return {};
    // A mask paints where its sample is 0 (unless its /Decode turns that
    // around) in the fill colour: dark, as a symbol is printed.
    const bool invert = decode_inverted(dict);
    return samples_to_gray(samples.data(), placed.width, placed.height, static_cast<int>(bits),
                           colours, invert);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace zarnex::scanning
