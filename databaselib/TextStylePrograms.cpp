/*
 * Registers per-canvas shared objects in the CSKContextInfo registry and looks the programs up
 * again later. Each object is added only when its id is not already found, together with a deleter
 * the registry calls for that pointer. Programs are kept as heap-allocated shared_ptr handles, so
 * GetTextStyleProgram can hand out extra shared references while the registry keeps its own.
 */
#include "TextStylePrograms.h"

#include "ImageFilter.h"
#include "Program.h"
#include "SKContextInfo.h"

namespace {

using ProgramHandle = std::shared_ptr<scene::Program>;

void destroyFilter(void* object) { delete static_cast<CImageFilter*>(object); }

// The registry holds a program by a heap handle: the canvas's reference until it goes.
void releaseProgram(void* object) { delete static_cast<ProgramHandle*>(object); }

void addProgram(CSKContextInfo& registry, int id, const char* vertexFile, const char* fragmentFile) {
  // An id already present is left as it is, so repeated InitTextStylePrograms calls load nothing
  // again.
  if (registry.FindObject(id)) return;
  ProgramHandle program = scene::Program::fromFiles(vertexFile, fragmentFile);
  program->bindAttribute(scene::kAttribNamePosition, scene::kAttribPosition);
  program->bindAttribute(scene::kAttribNameTexCoord, scene::kAttribTexCoords);
  // Uniforms are updated only after a successful link, but the program is registered either way.
  if (program->link()) program->updateUniforms();
  registry.AddObject(id, new ProgramHandle(std::move(program)), releaseProgram);
}

}  // namespace

void InitTextStylePrograms() {
  CSKContextInfo& registry = *CSKContextInfo::GetInstance();
  if (!registry.FindObject(kSharedDefaultFilter)) {
    registry.AddObject(kSharedDefaultFilter, new CImageFilter(kImageAlgorithmOpacity), destroyFilter);
  }
  addProgram(registry, kSharedTextStyle0, "textstyle0.vsh", "textstyle0.fsh");
  addProgram(registry, kSharedTextStyle11, "textstyle11.vsh", "textstyle11.fsh");
}

std::shared_ptr<scene::Program> GetTextStyleProgram(int style) {
  // Only styles 0 and 11 map to a registry id; style 5, for example, gives -1 and a null result
  // without touching the registry.
  const int id = style == 0 ? kSharedTextStyle0 : style == 11 ? kSharedTextStyle11 : -1;
  if (id == -1) return nullptr;
  void* found = CSKContextInfo::GetInstance()->FindObject(id);
  return found ? *static_cast<ProgramHandle*>(found) : nullptr;
}
