#pragma once
// The working side of the focus plug-in's scribble view, without any widget: it imports a photo
// into the painting document, turns mouse input into scribble and blur-level strokes, and owns
// every computation on the photo: the two matting objects, the level map and one worker thread
// that runs the newest request (cuts, matting, regions, level and radius maps, the result view's
// blurs). The Qt scribble view owns one engine and forwards its events and commands to it under
// the same names; the engine reaches the widgets only through ScribbleHost, ResultViewLink and
// MarkerLink.
//
// Threads. Every public function is for the main thread (the one that owns the document's GL
// context), except:
//   any thread   parkCutOut, parkTrimapMask, isEndThreadStatus
//   worker       getBlurRadius, getSmallBlurRadius (inside a blur job)
// On the worker the engine calls only Doc_GetBoundRect and Doc_Layer_CopyToContinuousMemory,
// each pair under a mutex that undo and redo with their take-back hold as well. Photo state is
// written only by an import, after its cancel has waited for the worker. An import's own thread
// reads the photo file into new objects only; the main thread joins it before it uses them, and
// releaseData joins it too.
//
// Results travel worker → main without anyone waiting: the matting callbacks post the cut-out
// and the trimap mask picture through the host with their request's number; the observers park
// them here, and the main thread's drainHandOvers shows them only while that number is the
// newest. Status texts, outlines pictures and blurred backgrounds park the same way.
//
// Stopping. Every stop, cancel and request made on the main thread takes a new request number
// before it raises the stop flags; a running job ends at its next check once its number is not
// the newest. The process-wide max-flow stop flag is shared: two engines in one process stop each
// other's cuts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "BlurLevelMap.h"
#include "FocusImage.h"
#include "FocusRect.h"
#include "FocusWorker.h"
#include "HandOverSlots.h"
#include "MarkerLink.h"
#include "PhotoLayers.h"
#include "ResultViewLink.h"
#include "ScribbleHost.h"
#include "TrimapMask.h"
#include "ViewGeometry.h"
#include "docapi.h"

class SharedMatting;

// Request codes of the worker.
enum CutOutAction {
  kCutOutRectangle = 0,
  kCutOutGrabCutScribble = 1,
  kCutOutMattingSmall = 2,
  kCutOutMatting = 3,
  kCutOutMattingWithMask = 4,
  kCutOutOneCutScribble = 5,
  kCutOutWatershed = 6,
  kCutOutBlur = 7,
  kCutOutWatershedSmall = 8,
  kCutOutBlurSmall = 9,
  kCutOutBlurSmallAndBig = 10,
  kCutOutWatershedAndBlur = 11,
};

class ScribbleEngine final : private BlurJob {
 public:
  // The photo being worked on; all zero and -1 without one.
  struct Photo {
    std::string path;  // the scaled copy when the photo was scaled
    int width = 0, height = 0;            // after the size limit
    int smallWidth = 0, smallHeight = 0;  // the working copy
    int imageLayerID = -1, scribbleLayerID = -1, trimapLayerID = -1, levelLayerID = -1;
  };

  // Called on the worker around each job (tests and benchmarks). A throwing hook ends its job as
  // an exception inside the job would.
  struct JobHooks {
    std::function<void(int code, std::uint64_t number)> started;
    std::function<void(int code, std::uint64_t number)> ended;
    // Once a job has decided to queue a follow-up, just before it is pushed.
    std::function<void(int code, std::uint64_t number)> beforeFollowUp = nullptr;
    // On the import's thread, before the photo's decode (a test holds an import there).
    std::function<void(const std::string& path)> decoding = nullptr;
  };

  // Builds both matting objects and starts the worker. host may be null: results then park
  // directly and nobody is woken (tests drain by themselves).
  explicit ScribbleEngine(ScribbleHost* host);
  // releaseData, then removes the working folder this engine made.
  ~ScribbleEngine();
  ScribbleEngine(const ScribbleEngine&) = delete;
  ScribbleEngine& operator=(const ScribbleEngine&) = delete;

  // ---- set-up ---------------------------------------------------------------------------------------
  void setSKContext(CANVAS_HANDLE context) { m_SKContext = context; }
  void setPluginID(int id) { m_pluginID = id; }
  void setShowImageView(ResultViewLink* view) { m_showImageView = view; }
  void setRectangleMarkerView(MarkerLink* marker) { m_rectangleMarkerView = marker; }
  // The window's content size (the overlay over the painting view; also "the view two levels
  // up") and the scribble view's frame in it, in points, y up. A changed layout under a photo
  // (full screen widens the panes, leaving it narrows them) pans the document so that the photo
  // keeps its place around the view's centre, and the marker and the result view go with it: what
  // the user marked stays what is cut. The caller holds the document's GL scope.
  void setViewLayout(double contentWidth, double contentHeight, const FocusRect& frame);
  // The links, the host and the hooks are read by the worker and the import's thread: set them
  // before the first request.
  void setJobHooks(JobHooks hooks) { m_hooks = std::move(hooks); }
  // Waits for a running import's decode and drops its photo. Stops the running job, ends the
  // worker and joins it; frees the matting objects, the brushes, the level map and the kept
  // pictures. Nothing of the engine works afterwards. The owning view calls it first thing in its
  // own teardown: the worker may call the host, and the import's thread its caller, until they are
  // joined; and
  // the stop reaches the result view, so a result view that is already gone is unset first.
  void releaseData();

  bool workerStarted() const { return m_worker.started(); }
  const Photo& photo() const { return m_photo; }
  std::string getImageFilePath() const { return m_photo.path; }
  int pluginID() const { return m_pluginID; }

  // ---- worker and queue ----------------------------------------------------------------------------
  // Empties the queue and raises every stop flag; does not wait. Returns 0.
  int stopCutOutImageThread();
  // The same, then waits until the worker is idle; returns at once when it is. Returns 0.
  int cancelCutOutImageThread();
  // True only while no job runs, no request waits and no hand-over waits (any thread).
  bool isEndThreadStatus() const;
  // True while the view's stop flag or the matting objects' are raised.
  bool stopFlagsRaised() const { return m_bTreadStopFlagMatte.load() || m_mattingStopRaised.load(); }
  std::uint64_t newestRequestNumber() const { return m_worker.newestNumber(); }

  // Request functions (CutOutAction). All but sharedMattingWithGrabCutMask stop first. The cuts
  // measure the marker here, on the main thread, and pass the rectangle with the request.
  void changeRectangleSegmentMask();
  void grabCutWithScribble();
  void sharedMatting(bool small);
  void sharedMattingWithGrabCutMask();
  void watershedSegmentation(bool small);
  void blurBackground(bool small);
  void blurBackgroundSmallAndBig();
  void watershedSegmentAndBlur();
  // Queues any code without stopping (a code outside 0 to 11 runs nothing).
  void pushCutOutAction(int code);

  // ---- hand-overs -------------------------------------------------------------------------------
  // The observers of "displayMattImage" and "refreshTrimapMask" park here (any thread).
  void parkCutOut(SharedFocusImage cutOut, std::uint64_t number);
  void parkTrimapMask(TrimapMask mask, std::uint64_t number);
  // Empties the slots: posts the status texts in order, then shows the cut-out, keeps the mask,
  // installs the outlines and shows the blurred background, each only while its number is the
  // newest.
  void drainHandOvers();
  // Keeps a cut's trimap mask picture (the previous one is freed when no job reads it any more)
  // and queues the working-size regions under the same number, while that number is the newest.
  void KeepTrimapMask(TrimapMask mask, std::uint64_t number);
  TrimapMask keptTrimapMask() const;
  // The numbers of the cut-out and mask the drain last showed and kept (0 before any).
  std::uint64_t shownCutOutNumber() const { return m_shownCutOutNumber; }
  std::uint64_t keptTrimapMaskNumber() const { return m_keptMaskNumber; }

  // ---- import ---------------------------------------------------------------------------------------
  // An import in two halves, so that the window keeps drawing while a photo decodes.
  // startImport reads the photo on a thread of its own: the decode, the size limit with its scaled
  // copy, and new matting objects. That thread touches neither the current photo nor the document
  // nor GL, so the worker goes on with the current photo meanwhile. `decoded` is that thread's last
  // act, and must not block: the owner has the main thread call finishImport then. False, with
  // nothing started, while an import runs, or once the engine was released or its worker never
  // started.
  bool startImport(const std::string& path, std::function<void()> decoded);
  // From startImport until finishImport.
  bool importRunning() const { return m_importThread.joinable(); }
  // Waits for the import's thread (its decode is bounded) and puts the photo in: 0, or -1 when the
  // photo cannot be read, scaled, loaded or decoded, the document refuses its layers or cannot
  // store them, or no import was started. A failure leaves the current photo, its layers, the
  // active one, strokes and history, its matting objects and what the result view shows as they
  // were. One that comes from the document's layers stops the running job; one before does not,
  // nor one because earlier work is not stored.
  int finishImport();
  // The same import with the decode on the calling thread: it returns when the photo is in.
  int importImage(const std::string& path);
  // Why the last import failed, as the alert says it (the working document could not store it,
  // and the system's reason); empty when the picture could not be decoded (the alert then says it
  // is likely to be damaged).
  const std::string& importRefusal() const { return m_importRefusal; }
  void initImageData();

  // ---- geometry -------------------------------------------------------------------------------------
  FocusPoint convertNSViewPointToCanvasView(FocusPoint window) const;
  FocusPoint convertCanvasViewToNSViewPoint(FocusPoint canvas) const;
  FocusRect getImageRectInView() const;
  // Hands the photo's rectangle in the view to the result view and the outlines view.
  void changeShowImageRect();
  // Places the marker over the cut rectangle.
  void changeGrabcutViewFrame();
  // Measures the marker into the cut rectangle (whole photo pixels) and returns it.
  FocusRect getGrabCutWithRect();
  FocusRect grabcutRectInImage() const { return m_GrabcutRectInImage; }
  ViewGeometry geometry() const;

  // ---- painting -----------------------------------------------------------------------------------
  // Positions are window points (the content's coordinates, y up).
  void mouseDown(FocusPoint window);
  void mouseDragged(FocusPoint window);
  void mouseUp(FocusPoint window);
  bool beResponsingMouseEvents() const { return m_dPrevTime != 0; }
  // deltaY: notches of the wheel (one notch is 1, +0.01 scale).
  void scrollWheel(double deltaY);
  // A brush file of the package, or null for none.
  void changeBrush(const char* name);
  void changeBrushRadius(float sliderValue);
  void changeColor(std::uint32_t colour) { m_nColor = colour; }
  void setBlurMode(int mode);
  int getBlurMode() const { return m_nBlurMode.load(); }
  void setPaintStatus(int status) { m_paintStatus = status; }
  int getPaintStatus() const { return m_paintStatus; }
  void setPaintBlurLevel(int level) { m_nPaintBlurLevel = level; }
  int getBlurLevel() const { return m_nPaintBlurLevel; }
  int getBlurType() const { return m_nBlurType; }
  CR_HBRUSH brush() const { return m_hBrush; }
  void undo();
  void redo();
  void clearScribble();
  void changeCanvasScale(float scale);
  void onFitToView();
  void onNormalView();
  float getCanvasScale() const { return m_fScale; }
  float minScale() const { return m_fMinScale; }

  // ---- blur types, regions, radius maps ---------------------------------------------------------
  // Applies preset t (1 to 4): stops, repaints the level layer, and 0.3 s later queues the regions
  // and blurs (code 11) unless a newer request came first.
  void setBlurType(int type);
  void getBlurRadius(int metrics, std::uint8_t* map) override;
  void getSmallBlurRadius(int width, int height, int metrics, std::uint8_t* map) override;
  const BlurLevelMap& blurLevelMap() const { return m_levelMap; }
  SharedFocusImage contourImage() const { return m_contourImage; }
  void setContourImage(SharedFocusImage image);

  // The alert's text when the working document could not store `what`, for the system's reason
  // why: what the user can do about it follows the reason.
  static std::string notStoredText(const char* what, const std::string& why);

 private:
  // The pan of setViewLayout, from the layout the photo was shown in (ScribbleEnginePaint.cpp).
  void keepPhotoInPlace(const ViewGeometry& before);

  // ---- worker side (ScribbleEngineJobs.cpp) ----
  void dealCutOutImage(const FocusRequest& request);
  void runJob(const FocusRequest& request);
  bool jobStopped() const;
  void queueFollowUp(int code);
  void postStatus(const char* text);
  void dealGrabCutWithRect(const FocusRect& cut);
  void dealGrabcutWithScribble(int type, const FocusRect& cut);
  void dealSharedMatting(bool small);
  void dealSharedMattingWithGrabCutMask(bool small);
  void dealWatershedSegmentation(bool small);
  void dealBlur(bool preview);
  // The image layer's rectangle and another layer's pixels in it (RGBA, bottom row first), read
  // under the document mutex; an empty rectangle when stopped or without the image layer.
  cv::Rect readLayerInImageRect(int layerID, std::vector<std::uint8_t>& rgba);

  // BlurJob
  SharedFocusImage cutOut() const override;
  bool isStopped() const override { return jobStopped(); }
  void handOverBackground(SharedFocusImage background) override;

  // Matting callbacks, on the worker.
  void postDisplayMattImage(cv::Mat& bgra);
  void postRefreshTrimapMask(int* pixels, int width, int height);
  void createMattingObjects(std::unique_ptr<SharedMatting>& full, std::unique_ptr<SharedMatting>& small);

  // ---- main side ----
  std::uint64_t stopWith(bool newNumber);
  void raiseStopFlags();
  void clearStopFlags();
  void queue(int code, std::uint64_t number);
  void queueCut(int code, std::uint64_t number);
  // What an import makes of its photo, on its own thread, before anything of the current one is
  // touched.
  struct LoadedPhoto {
    bool loaded = false;
    std::string refusal;       // why not, for the alert
    std::string resizeFolder;  // the working folder, when the scaled copy went there
    std::string path;          // the scaled copy when the photo was scaled
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // premultiplied RGBA, bottom row first
    SharedFocusImage photo;            // the same, top row first, for the result view
    std::unique_ptr<SharedMatting> full, small;
  };
  // On the import's thread: reads the file and the host's working folder only, and makes only new
  // objects.
  bool loadPhoto(const std::string& path, LoadedPhoto& loaded);
  // The main thread's half: the document, the scene and the view state.
  int putPhotoIn(LoadedPhoto& loaded);
  void dealImportImage(LoadedPhoto& loaded, float scale, const PhotoLayers::Ids& layers);
  // The preset's strokes on the level layer of these layers; outside the level mode the scribble
  // layer is active again afterwards and the level layer hidden.
  void applyBlurPreset(int type, const PhotoLayers::Ids& layers, bool levelMode);
  // The alert's text when the working document could not store what was asked of it: what, and
  // the system's reason.
  std::string notStoredText(const char* what) const;
  // Tells the user through the host.
  void notStored(const char* what);
  // A document change the host brackets: false, the user told, when it was refused at its begin
  // (earlier work not stored) or taken back at its end (it could not be stored).
  bool beginChange(const char* what);
  bool endChange(const char* what);
  void draw(FocusPoint start, FocusPoint end, std::uint32_t colour, bool vertical);
  void strokeEnded();
  bool hasPhoto() const { return !m_photo.path.empty(); }
  // The bounds of the photo's image layer, or of the layer of that id; empty without one.
  cv::Rect imageLayerRect() const { return layerRect(m_photo.imageLayerID); }
  cv::Rect layerRect(int id) const;

  ScribbleHost* m_host = nullptr;
  ResultViewLink* m_showImageView = nullptr;
  MarkerLink* m_rectangleMarkerView = nullptr;
  CANVAS_HANDLE m_SKContext = nullptr;
  int m_pluginID = 0;
  double m_contentWidth = 0, m_contentHeight = 0;
  FocusRect m_viewFrame;

  // Painting (main thread).
  CR_HBRUSH m_hBrush = nullptr;
  CR_HBRUSH m_hBrushDrawBlur = nullptr;
  std::uint32_t m_nColor = 0;
  double m_dPrevTime = 0;  // steady-clock seconds of the last point; 0 while no stroke
  float m_fScale = 0, m_fMinScale = 0;
  int m_paintStatus = 0, m_nPaintBlurLevel = 0, m_nBlurType = 0;
  std::atomic<int> m_nBlurMode{0};  // job 9 reads it
  FocusRect m_GrabcutRectInImage;
  SharedFocusImage m_contourImage;
  std::string m_resizeFolder;  // the working folder once an import used it
  std::string m_importRefusal;

  // Photo state: written by imports only, after their cancel.
  Photo m_photo;
  std::unique_ptr<SharedMatting> m_sharematting;
  std::unique_ptr<SharedMatting> m_sharemattingLowResolution;
  BlurLevelMap m_levelMap;

  // Between the threads.
  std::atomic<bool> m_bTreadStopFlagMatte{false};
  std::atomic<bool> m_mattingStopRaised{false};
  std::mutex m_documentMutex;  // a worker's read pair, and undo or redo with its take-back
  mutable std::mutex m_imagesMutex;
  SharedFocusImage m_cutOut;  // the newest cut-out made (the photo after an import)
  TrimapMask m_dataTraimapMask;
  HandOverSlots m_slots;
  std::uint64_t m_shownCutOutNumber = 0, m_keptMaskNumber = 0;
  bool m_released = false;

  // Worker only.
  std::uint64_t m_jobNumber = 0;
  JobHooks m_hooks;

  // The running import's thread and what it makes (main thread; the join hands it over).
  std::thread m_importThread;
  std::unique_ptr<LoadedPhoto> m_import;

  // Last: it starts the thread, which may run at once over the members above.
  FocusWorker m_worker;
};
