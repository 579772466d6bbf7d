// Faults a user of the document meets once the photo road and the painting tools use the
// library: imported pictures through undo, redo, copies and playback; transforms the layer cannot
// invert; masked strokes while the selection loads; textures made while another canvas is
// current; null outputs and brushes at the facade.
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "BrushPackageFile.h"
#include "CanvasFixture.h"
#include "DisplayTexture.h"
#include "DocHandleRegistry.h"
#include "PlayBackPaintCanvas.h"
#include "SKContextInfo.h"
#include "docapi.h"

using canvasfix::AllZero;
using canvasfix::Picture;
using canvasfix::ReadLayer;
using canvasfix::Snapshot;

namespace {

constexpr int kPhotoW = 100, kPhotoH = 70;
constexpr LayerRect kPhotoArea{0, 0, kPhotoW, kPhotoH};

// An opaque photo whose every pixel differs from its neighbours, rows bottom-up.
std::vector<std::uint8_t> Photo() {
  std::vector<std::uint8_t> pixels(std::size_t(kPhotoW) * kPhotoH * 4);
  for (int y = 0; y < kPhotoH; ++y)
    for (int x = 0; x < kPhotoW; ++x) {
      std::uint8_t* p = &pixels[(std::size_t(y) * kPhotoW + x) * 4];
      p[0] = std::uint8_t(2 * x);
      p[1] = std::uint8_t(3 * y);
      p[2] = std::uint8_t(x + y);
      p[3] = 255;
    }
  return pixels;
}

// An image layer as the facade's Doc_Layer_AddImage makes one: added, placed, bounded, filled.
int AddImage(CPaintCanvas& c, const std::vector<std::uint8_t>& photo, int x, int y) {
  c.SetRecordMode(1);
  const int id = c.Layer_Add(1, kLayerTypeImage);
  c.Layer_SetOffset(id, x, y);
  c.Layer_SetBounds(id, 0, 0, kPhotoW, kPhotoH);
  c.SetRecordMode(1);
  EXPECT_EQ(c.LayerPaint_ImportImageData(id, photo.data(), kPhotoW, kPhotoH, 0, 0), 0);
  return id;
}

using ReviewFaults = CanvasTest;

TEST_F(ReviewFaults, ImportedPictureComesBackThroughUndoAndRedo) {
  Line(-100, -100, 3);  // the first two events of a document are never undone
  const std::string before = Snapshot(*canvas);
  const auto photo = Photo();
  const int id = AddImage(*canvas, photo, 20, 10);
  const std::string after = Snapshot(*canvas);
  ASSERT_EQ(Picture(*canvas, id), photo);

  for (bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "after reopening" : "as imported");
    if (reopened) {
      Reopen();
      ASSERT_EQ(Snapshot(*canvas), after);
    }
    // The first undo stops on the import's own event; the second takes its cells away.
    EXPECT_EQ(canvas->UndoStroke(), 0);
    EXPECT_EQ(Snapshot(*canvas), after);
    EXPECT_EQ(canvas->UndoStroke(), 0);
    EXPECT_TRUE(AllZero(Picture(*canvas, id)));
    EXPECT_TRUE(AllZero(ReadLayer(*canvas, id, kPhotoArea)));
    for (int step = 0; step < 3; ++step) EXPECT_EQ(canvas->UndoStroke(), 0);  // bounds, offset, layer
    EXPECT_EQ(Snapshot(*canvas), before);

    for (int step = 0; step < 5; ++step) EXPECT_EQ(canvas->RedoStroke(), 0);
    EXPECT_EQ(canvas->RedoStroke(), -1);
    EXPECT_EQ(Snapshot(*canvas), after);
    EXPECT_EQ(Picture(*canvas, id), photo);
  }
}

TEST_F(ReviewFaults, CopiedImageLayerKeepsItsBoundsAndPicture) {
  const auto photo = Photo();
  const int id = AddImage(*canvas, photo, 20, 10);
  canvas->SetRecordMode(1);
  ASSERT_EQ(canvas->Layer_Copy(id), 0);
  const int copy = canvas->Layer_GetIDByOrder(canvas->Layer_GetOrder(id) + 1);
  ASSERT_NE(copy, id);
  EXPECT_EQ(canvas->Layer_GetType(copy), kLayerTypeImage);
  EXPECT_EQ(canvas->Layer_GetBounds(copy), canvas->Layer_GetBounds(id));
  EXPECT_EQ(Picture(*canvas, copy), photo);
  EXPECT_EQ(ReadLayer(*canvas, copy, kPhotoArea), ReadLayer(*canvas, id, kPhotoArea));
}

TEST_F(ReviewFaults, TransformTheLayerCannotInvertIsRefusedBeforeTheBracket) {
  canvas->SetRecordMode(1);
  const auto photo = Photo();
  ASSERT_EQ(canvas->LayerPaint_ImportImageData(1, photo.data(), kPhotoW, kPhotoH, 0, 0), 0);
  const auto pixels = ReadLayer(*canvas, 1, kPhotoArea);
  const int logged = canvas->GetCurEventIndex();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const AFFINE_TRANSFORM refused[] = {
      {1e-5f, 0, 0, 1e-5f, 0, 0},  // |ad - bc| = 1e-10
      {1, 2, 2, 4, 0, 0},          // exactly singular
      {1, 0, 0, 1, nan, 0},
      {inf, 0, 0, 1, 0, 0},
  };
  for (const AFFINE_TRANSFORM& t : refused) {
    SCOPED_TRACE(testing::Message() << t.a << " " << t.b << " " << t.c << " " << t.d << " " << t.tx);
    canvas->SetRecordMode(1);
    EXPECT_EQ(canvas->Layer_ApplyTransform(1, t), -1);
    EXPECT_EQ(canvas->GetCurEventIndex(), logged);
    EXPECT_EQ(ReadLayer(*canvas, 1, kPhotoArea), pixels);
  }
}

// The selection's loader empties its cache at the end of a load (it is not the active layer)
// while strokes of a masked layer read its cells: make test-tsan watches the two meet.
TEST_F(ReviewFaults, MaskedStrokesWhileTheSelectionLoads) {
  constexpr LayerRect kBand{-128, -64, 256, 128};
  canvas->SetRecordMode(1);
  canvas->Layer_SetSelectionActive(1);
  Line(-100, -10, 200);  // into the selection, the active layer now
  canvas->SetRecordMode(1);
  canvas->Layer_SetSelectionActive(0);
  canvasfix::RefreshUntilDone(*canvas);
  auto* selection = static_cast<CPaintLayer*>(canvas->Layer_Find(kSelectionLayerID));
  ASSERT_TRUE(selection->MasksStrokes());
  const auto selected = ReadLayer(*canvas, kSelectionLayerID, kBand);

  for (int round = 0; round < 12; ++round) {
    canvas->RefreshLayers(false);
    while (selection->GetState() != kLayerStateLoading && canvas->GetDisplayState() != kDisplayDone) {
      canvas->RefreshDisplay();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Each point's cells are masked by the selection's cells while its loader ends.
    Line(-60, 20 + round, 40);
    canvas->Layer_UpdateCell(kSelectionLayerID, 0, -1, 1);
  }
  canvasfix::RefreshUntilDone(*canvas);
  EXPECT_EQ(ReadLayer(*canvas, kSelectionLayerID, kBand), selected);
  EXPECT_TRUE(selection->MasksStrokes());
}

TEST_F(ReviewFaults, LayersAddedDuringAPlaybackKeepTheirCanvasFilter) {
  CSKContextInfo& registry = *CSKContextInfo::GetInstance();
  ASSERT_EQ(registry.GetCurrentCanvas(), canvas.get());
  void* ownFilter = registry.FindObject(kSharedDefaultFilter);
  ASSERT_NE(ownFilter, nullptr);

  auto playback = std::make_unique<CPlayBackPaintCanvas>(
      (dir / "scratch.skdb").string(), (dir / "source.skdb").string(), -128, -128, 256, 256, nullptr);
  ASSERT_NE(registry.GetCurrentCanvas(), canvas.get());
  canvas->SetRecordMode(1);
  const int paint = canvas->Layer_Add(1, kLayerTypePaint);
  const int image = AddImage(*canvas, Photo(), 0, 0);
  canvas->SetRecordMode(1);
  canvas->Layer_SetActive(paint);
  playback.reset();

  ASSERT_EQ(registry.GetCurrentCanvas(), canvas.get());
  EXPECT_EQ(canvas->Layer_Find(paint)->GetThumbnailTexture()->GetDefaultFilter(), ownFilter);
  const auto* imageLayer = static_cast<CImageLayer*>(canvas->Layer_Find(image));
  ASSERT_NE(imageLayer->GetImage().GetTexture(), nullptr);
  EXPECT_EQ(imageLayer->GetImage().GetTexture()->GetDefaultFilter(), ownFilter);
  // Every cell the stroke draws resets its texture to the default filter.
  Line(-20, 0, 30);
  canvasfix::RefreshUntilDone(*canvas);
  EXPECT_FALSE(AllZero(ReadLayer(*canvas, paint, {-40, -20, 80, 40})));
}

// A source with an image layer imported and then painted on, replayed point by point and whole
// strokes at a time.
TEST_F(ReviewFaults, PlaybackReplaysImageLayers) {
  const std::string package = test::WriteBrushPackage(dir / "brushes.dat", "flat.bru",
                                                      "opaque 1\nopaque_multiply 1\nhardness 0.9\n"
                                                      "dabs_per_actual_radius 2\nradius_logarithmic 1.4\n");
  ASSERT_EQ(CR_Init(package.c_str()), 1);
  const std::string source = (dir / "source.skdb").string();
  const auto photo = Photo();
  constexpr LayerRect kArea{-64, -64, 256, 256};
  int id = 0, imported = 0;
  std::vector<std::uint8_t> painted;
  LayerRect bounds;
  {
    CPaintCanvas src(source, -128, -128, 256, 256, nullptr, 256, 256);
    CR_HBRUSH brush = src.Brush_CreateFromPackage("flat.bru");
    ASSERT_NE(brush, nullptr);
    id = AddImage(src, photo, 16, 8);
    imported = src.GetCurEventIndex();
    src.SetRecordMode(1);
    src.BeginOneStroke();
    for (int i = 0; i < 20; ++i) src.StrokeTo(brush, 0x3060ffu, 10 + 3 * i, 30, 1.0f, 0.01f, nullptr);
    src.EndOneStroke();
    src.Brush_Destroy(brush);
    painted = ReadLayer(src, id, kArea);
    bounds = src.Layer_GetBounds(id);
  }
  ASSERT_NE(painted, ReadLayer(*canvas, 1, kArea));

  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode ? "point by point" : "whole strokes");
    CPlayBackPaintCanvas playback((dir / ("scratch" + std::to_string(mode) + ".skdb")).string(),
                                  source, -128, -128, 256, 256, nullptr);
    CPaintCanvas& replay = playback.Canvas();
    while (playback.Play_GetPosition() < imported) ASSERT_GE(playback.Play_Step(mode), 0);
    EXPECT_EQ(replay.Layer_GetType(id), kLayerTypeImage);
    EXPECT_EQ(replay.Layer_GetBounds(id), bounds);
    EXPECT_EQ(Picture(replay, id), photo);
    while (playback.Play_Step(mode) >= 0) {
    }
    EXPECT_EQ(ReadLayer(replay, id, kArea), painted);
  }
  CR_Uninit();
}

// Every facade function with an output pointer takes a null one, and every function taking a
// brush refuses a null one with its failure result and one line.
TEST_F(ReviewFaults, FacadeTakesNullOutputsAndRefusesNullBrushes) {
  CANVAS_HANDLE doc = Doc_CreateWithSize((dir / "facade.skdb").c_str(), nullptr, -128, -128, 256,
                                         256, 256, 256);
  ASSERT_NE(doc, nullptr);
  const int layer = Doc_Layer_GetIDByOrder(doc, 0);
  int out = -7;
  float fout = 0.25f;
  struct Row {
    const char* name;
    std::function<bool()> call;  // true when the result is the one expected
  };
  const Row rows[] = {
      {"Doc_GetCanvasSize", [&] { return Doc_GetCanvasSize(doc, nullptr, &out) == 0 && out == 256; }},
      {"Doc_GetViewRect", [&] { return Doc_GetViewRect(doc, nullptr, nullptr, nullptr, &out) == 0 && out == 256; }},
      {"Doc_GetBoundRect", [&] { return Doc_GetBoundRect(doc, -1, nullptr, nullptr, nullptr, nullptr) == 0; }},
      {"Doc_GetExportTileCount", [&] { return Doc_GetExportTileCount(doc, nullptr, nullptr, 256, 256) == 0; }},
      {"Doc_ExportTileToImageBuf", [&] {
         std::vector<std::uint8_t> tile(256 * 256 * 4);
         return Doc_ExportTileToImageBuf(doc, tile.data(), 0, 0, nullptr, nullptr, 256, 256) == 0 &&
                Doc_ExportTileToImageBuf(doc, nullptr, 0, 0, nullptr, nullptr, 256, 256) == -1;
       }},
      {"Doc_ExportAllToImageBuf", [&] {
         int size = 256;
         return Doc_ExportAllToImageBuf(doc, nullptr, &size, &size) == -1 &&
                Doc_ExportAllToImageBuf(doc, nullptr, nullptr, nullptr) == -1;
       }},
      {"Doc_Layer_GetOffset", [&] { return Doc_Layer_GetOffset(doc, layer, nullptr, &out) == 0 && out == 0; }},
      {"Doc_Layer_GetOffset y", [&] { return Doc_Layer_GetOffset(doc, layer, &out, nullptr) == 0 && out == 0; }},
      {"Doc_Layer_GetThumbnailSize",
       [&] { return Doc_Layer_GetThumbnailSize(doc, layer, &out, nullptr) == 0 && out == 256; }},
      {"Doc_Layer_GetThumbnailSize h",
       [&] { return Doc_Layer_GetThumbnailSize(doc, layer, nullptr, &out) == 0 && out == 256; }},
      {"Doc_Layer_GetThumbnail", [&] { return Doc_Layer_GetThumbnail(doc, layer, nullptr) == 0; }},
      {"Doc_Text_GetFont", [&] { return Doc_Text_GetFont(doc, layer, nullptr, nullptr, nullptr) == 0; }},
      {"Doc_Text_GetText", [&] { return Doc_Text_GetText(doc, layer, nullptr, 8) == 2; }},
      {"Doc_GetBackground", [&] { return Doc_GetBackground(doc, nullptr) == 0; }},
      {"Doc_Layer_GetFilterName", [&] { return Doc_Layer_GetFilterName(doc, layer, 0, nullptr) == 0; }},
      {"Doc_Filter_GetName", [&] { return Doc_Filter_GetName(0, nullptr) == 0; }},
      {"Doc_Filter_GetAlgorithmFromName",
       [&] { return Doc_Filter_GetAlgorithmFromName("Brightness", nullptr) >= 0; }},
      {"Doc_RGBToHSV", [&] {
         fout = 1.0f;
         Doc_RGBToHSV(nullptr, nullptr, &fout);
         return fout == 1.0f;
       }},
      {"Doc_HSVToRGB", [&] {
         fout = 0.5f;
         Doc_HSVToRGB(nullptr, &fout, nullptr);
         return true;
       }},
      {"Doc_CanvasToView", [&] { return Doc_CanvasToView(doc, nullptr), true; }},
      {"Doc_ViewToCanvas", [&] { return Doc_ViewToCanvas(doc, nullptr), true; }},
      {"Doc_Layer_CopyToContinuousMemory",
       [&] { return Doc_Layer_CopyToContinuousMemory(doc, layer, 0, 0, 8, 8, nullptr) == 0; }},
      {"GetImageInfo", [&] { return GetImageInfo("missing.png", false, nullptr, nullptr, nullptr, 0) == -1; }},
  };
  for (const Row& row : rows) EXPECT_TRUE(row.call()) << row.name;

  const int events = doc->canvas->GetMaxEventIndex();
  const struct {
    const char* name;
    std::function<bool()> call;
  } brushes[] = {
      {"Doc_StrokeTo", [&] { return Doc_StrokeTo(doc, nullptr, 0xff, 0, 0, 1.0f, 5.1f), true; }},
      {"Doc_Brush_SetParam", [&] { return Doc_Brush_SetParam(doc, nullptr, 0, 1.0f), true; }},
      {"Doc_Brush_GetParam", [&] { return Doc_Brush_GetParam(doc, nullptr, 0) == 0.0f; }},
      {"Doc_Brush_Destroy", [&] { return Doc_Brush_Destroy(doc, nullptr), true; }},
  };
  Doc_BeginOneStroke(doc);
  for (const auto& b : brushes) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(b.call()) << b.name;
    // Loader threads may print their own lines meanwhile.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(std::string(b.name) + ": null brush\n"), std::string::npos) << printed;
  }
  Doc_EndOneStroke(doc);
  // The stroke's bracket, but no point and no brush event.
  const std::vector<myeventinfo> logged = canvasfix::EventsFrom(*doc->canvas, events + 1);
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].EventClass, kEventBeginOneStroke);
  EXPECT_EQ(logged[1].EventClass, kEventEndOneStroke);
  Doc_Destroy(doc);
}

}  // namespace
