#pragma once
// The records of the foreground filter catalogue: one parameter (AUNI_VARIABLE) and one entry
// (_AstructAlgorithmItem). Plain data, fixed-size fields as the catalogue has always kept them.

#include <string>
#include <vector>

// Parameter types: 1 is a float in the first four bytes of a value slot; 0, 3 and 4 are integer
// types, an int in the first four bytes. No other type is defined.
enum { AUNI_TYPE_INT = 0, AUNI_TYPE_FLOAT = 1, AUNI_TYPE_INT3 = 3, AUNI_TYPE_INT4 = 4 };
// Which of default, maximum and minimum a parameter has.
enum { AUNI_HAS_DEFAULT = 1, AUNI_HAS_MAXIMUM = 2, AUNI_HAS_MINIMUM = 4 };

struct AUNI_VARIABLE {
  char label[100];  // zero-terminated; the text of the parameter list
  char key[100];    // zero-terminated; the filter input the parameter sets
  int type;
  unsigned char value[512];
  int flags;
  unsigned char defaultValue[512];
  unsigned char maximum[512];
  unsigned char minimum[512];
};

// A float parameter: label and key copied (cut to 99 characters), type 1, value and default equal,
// all three bounds present.
AUNI_VARIABLE MakeFloatParameter(const char* label, const char* key, float defaultValue, float maximum,
                                 float minimum);
// The float in the first four bytes of a slot.
float SlotFloat(const unsigned char (&slot)[512]);

struct _AstructAlgorithmItem {
  std::string displayName;  // shown in the filter list
  std::string filterName;   // the name the filter factory knows
  int reserved = -1;        // set to 0 by the catalogue; nothing reads it
  std::vector<AUNI_VARIABLE> vectorParam;
};
