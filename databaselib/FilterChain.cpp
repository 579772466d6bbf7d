// The filter chain of a layer as the event log keeps it, read back by position against the filter
// table. Numbers are written and read without the locale.

#include "Database.h"
#include "LogTokens.h"

namespace {

using namespace logtokens;

// Longest name and text value a decoder accepts; longer ones mark a damaged string.
constexpr size_t kMaxNameLength = 2047;
constexpr size_t kMaxTextLength = kUniValueSize - 1;

void appendKeyInt(std::string& out, std::string_view key, int32_t v) {
  out.append(key).append("=");
  appendInt(out, v);
  out += ' ';
}

void appendValue(std::string& out, const UNI_VARIABLE& p) {
  out.append(GetUniName(p)).append("=");
  switch (p.nType) {
    case kUniTypeInt:
      appendInt(out, p.value.nValue);
      break;
    case kUniTypeFloat:
      appendFloat(out, p.value.fValue);
      break;
    case kUniTypeText:
    case kUniTypeText8:
      out.append(GetUniText(p.value));
      break;
    case kUniTypeColorAlpha:
    case kUniTypeColor:
      appendUnsigned(out, p.value.uValue);
      break;
    default:
      break;
  }
  out += ' ';
}

bool hasValueForm(int32_t type) {
  return type == kUniTypeInt || type == kUniTypeFloat || type == kUniTypeText ||
         type == kUniTypeText8 || type == kUniTypeColorAlpha || type == kUniTypeColor;
}

// Reads one value token into p by p's type; an unreadable value keeps the table's default.
// False for a value longer than the 512-byte field holds, whatever its type: no number is that
// long, so only a damaged string has one.
bool readValue(std::string_view token, UNI_VARIABLE& p) {
  if (auto v = valueOf(token); v && v->size() > kMaxTextLength) return false;
  switch (p.nType) {
    case kUniTypeInt:
      if (auto v = readInt(token)) p.value = UniInt(*v);
      return true;
    case kUniTypeFloat:
      if (auto v = readFloat(token)) p.value = UniFloat(*v);
      return true;
    case kUniTypeText:
    case kUniTypeText8:
      if (auto v = valueOf(token)) p.value = UniText(*v);
      return true;
    case kUniTypeColorAlpha:
    case kUniTypeColor:
      if (auto v = readUnsigned(token)) p.value = UniColor(*v);
      return true;
    default:
      return true;
  }
}

}  // namespace

std::string CDatabase::SerialStringVariable(const std::vector<_structAlgorithmItem>& chain) {
  std::string out;
  appendKeyInt(out, "FiltersCount", static_cast<int32_t>(chain.size()));
  for (const _structAlgorithmItem& item : chain) {
    appendKeyInt(out, "nAlgorithm", item.nAlgorithm);
    out.append("Name=").append(item.strName).append(" ");
    appendKeyInt(out, "Type", item.nType);
    appendKeyInt(out, "ParamsCount", static_cast<int32_t>(item.vectorParam.size()));
    for (const UNI_VARIABLE& p : item.vectorParam) {
      appendKeyInt(out, "ParaType", p.nType);
      if (hasValueForm(p.nType)) appendValue(out, p);
    }
  }
  return out;
}

int CDatabase::DecodeStringToAlgorithms(std::string_view text, std::vector<_structAlgorithmItem>& out) {
  const CImageFilterInfo* table = GetImageFilterInfo();
  TokenReader tokens(text);
  const int32_t count = static_cast<int32_t>(readUnsigned(tokens.next()).value_or(0));
  // Every algorithm takes tokens of its own, so a count beyond the string ends in a mismatch.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t number = readInt(tokens.next()).value_or(-1);
    const std::optional<std::string_view> name = valueOf(tokens.next());
    const int32_t type = readInt(tokens.next()).value_or(-1);
    const int32_t paramCount = readInt(tokens.next()).value_or(-1);
    if (!name || name->size() > kMaxNameLength) return -1;

    int index = -1;
    const int32_t tableNumber = table->GetAlgorithmFromName(*name, index);
    if (tableNumber == -1 || tableNumber != number) return -1;
    const _structAlgorithmItem& entry = *table->GetItem(index);
    if (paramCount != static_cast<int32_t>(entry.vectorParam.size())) return -1;

    _structAlgorithmItem item;
    item.nAlgorithm = number;
    item.strName = std::string(*name);
    item.nType = type;
    for (const UNI_VARIABLE& tableParam : entry.vectorParam) {
      UNI_VARIABLE p = tableParam;
      if (readInt(tokens.next()).value_or(-1) != p.nType) return -1;
      if (!readValue(tokens.next(), p)) return -1;
      item.vectorParam.push_back(p);
    }
    out.push_back(std::move(item));
  }
  return 0;
}
