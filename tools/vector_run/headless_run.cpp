#include "tools/vector_run/headless_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common/stream.h"
#include "common/system.h"
#include "emu/framework/cpu_interface.h"
#include "emu/framework/drive_manager.h"

namespace vectorrun {
namespace {

// Names in the messages as UTF-8, as the command line gave them.
std::string Narrow(const common::CPath& path) {
  return common::sys::NarrowUtf8(std::u16string(path.GetWide()));
}

// A name of the command line (UTF-8) as a path.
common::CPath PathOf(const std::string& name) {
  return common::CPath(common::sys::WidenUtf8(name).c_str());
}

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

common::CPath TemporaryOf(const common::CPath& path) {
  common::CPath temporary(path);
  temporary.AppendAnsi(".tmp");
  return temporary;
}

// Writes the bytes to the temporary file beside the target; false, with no
// temporary left, when they cannot all be written.
bool WriteTemporary(const std::vector<uint8_t>& bytes, const common::CPath& path) {
  const common::CPath temporary = TemporaryOf(path);
  bool written = false;
  {
    common::CFileStream file;
    written = file.Create(common::CWideString(temporary), true) &&
              file.Write(bytes.data(), static_cast<int64_t>(bytes.size())) ==
                  static_cast<int64_t>(bytes.size());
    file.Close();
  }
  if (!written) common::RemoveFile(temporary);
  return written;
}

// Writes the bytes to a temporary file beside the target, which then
// replaces the target: a failed write leaves the target as it was.
bool WriteWhole(const std::vector<uint8_t>& bytes, const common::CPath& path) {
  if (!WriteTemporary(bytes, path)) return false;
  if (common::ReplaceFile(TemporaryOf(path), path)) return true;
  common::RemoveFile(TemporaryOf(path));
  return false;
}

}  // namespace

CHeadlessMachine::CHeadlessMachine() = default;

CHeadlessMachine::~CHeadlessMachine() {
  Stop();
  // The core deletes the machine with its parts, the renderer and the sound
  // output.
  core_.reset();
}

bool CHeadlessMachine::Open(const CRunOptions& options, std::string* error) {
  std::unique_ptr<emu::CVector06cMachine> machine(
      emu::CVector06cMachine::CreateModel(options.model));
  if (!machine) {
    *error = "there is no model " + std::to_string(options.model);
    return false;
  }
  if (!options.data.IsEmpty()) {
    if (!common::IsDirectory(options.data)) {
      *error = "cannot find the data folder \"" + Narrow(options.data) + "\"";
      return false;
    }
    common::OverrideProgramFolder(options.data, common::CPath("vector-run"), false);
  }
  Stop();
  core_.reset();
  machine_ = machine.release();
  renderer_ = new emu::CMemoryRenderer();
  sound_ = new emu::CCaptureSoundOutput();
  // The core builds the machine's parts and reads its stored settings.
  core_.reset(new emu::CEmuCore(nullptr, machine_, renderer_, sound_, nullptr));
  core_->SetRunClock(&clock_);
  core_->GetSynchronization() = false;
  core_->SetSingleProcessor(false);
  emu::CDriveManager* drives = machine_->GetPartDriveManager();
  if (!drives || !machine_->GetPartEventBus()) {
    *error = "cannot create the machine";
    return false;
  }
  // The run boots what the command line names and nothing else.
  for (int kind = 0; kind < emu::kDriveKindCount; ++kind) {
    for (int i = 0; i < drives->GetDriveCount(kind); ++i) {
      emu::CDrive* drive = drives->GetDrive(kind, i);
      if (drive && drive->image.IsOpen()) drive->Eject();
    }
  }
  if (!options.edd.IsEmpty() && options.model == emu::CVector06cMachine::kModelBios) {
    *error = "the RAM disk image \"" + Narrow(options.edd) + "\" needs the model 02";
    return false;
  }
  return Mount(emu::kDriveRom, options.rom, error) && Mount(emu::kDriveFdd, options.fdd, error) &&
         Mount(emu::kDriveCart, options.edd, error);
}

bool CHeadlessMachine::Mount(int kind, const common::CPath& path, std::string* error) {
  if (path.IsEmpty()) return true;
  const std::string name = "\"" + Narrow(path) + "\"";
  if (!common::FileExists(path)) {
    *error = "cannot find " + name;
    return false;
  }
  emu::CDrive* drive = machine_->GetPartDriveManager()->GetDrive(kind, 0);
  if (!drive || !drive->Mount(path) || !drive->image.CanRead()) {
    *error = "cannot read " + name;
    return false;
  }
  const int64_t size = drive->image.GetSize();
  if (size <= 0) {
    *error = name + " is empty";
    return false;
  }
  if (kind == emu::kDriveCart && size != 262144) {
    *error = name + " is no RAM disk image: it holds " + std::to_string(size) +
             " bytes, not 262144";
    return false;
  }
  return true;
}

bool CHeadlessMachine::Start(std::string* error) {
  started_ = core_ && core_->BeginRun();
  if (!started_) {
    // The errors, each with the lines that continue it (a list of names).
    // The machine's own ("[ERROR] ...") in one line, so that a boot that
    // gives up names the images it refused before; without them the last
    // error of a device.
    std::vector<std::string> errors;
    std::vector<bool> machineErrors;
    bool continuing = false;
    for (const std::string& line : TakeLines()) {
      if (line.find("ERROR") != std::string::npos) {
        errors.push_back(line);
        machineErrors.push_back(line.rfind("[ERROR]", 0) == 0);
        continuing = true;
      } else if (continuing && !line.empty() && line[0] == ' ') {
        const size_t text = line.find_first_not_of(' ');
        if (errors.back().back() != ' ') errors.back() += ' ';
        errors.back() += line.substr(text);
      } else {
        continuing = false;
      }
    }
    std::string joined;
    for (size_t i = 0; i < errors.size(); ++i) {
      if (!machineErrors[i]) continue;
      if (!joined.empty()) joined += "; ";
      joined += errors[i];
    }
    if (joined.empty() && !errors.empty()) joined = errors.back();
    *error = joined.empty() ? std::string("the machine does not start") : joined;
    return false;
  }
  return true;
}

void CHeadlessMachine::Stop() {
  if (started_ && core_) core_->EndRun();
  started_ = false;
}

int64_t CHeadlessMachine::GetCycles() {
  emu::ICpu* cpu = machine_ ? machine_->GetCpu() : nullptr;
  return cpu ? cpu->GetCycles() : 0;
}

std::vector<std::string> CHeadlessMachine::TakeLines() {
  std::vector<std::string> lines;
  if (!core_) return lines;
  common::CTextConsole& console = core_->GetConsole();
  console.FlushPending();
  for (int i = 0; i < console.GetLineCount(); ++i) {
    common::CAnsiString text;
    uint32_t colour = 0;
    console.GetLine(i, text, &colour);
    lines.emplace_back(text.GetAnsi());
  }
  console.Clear();
  return lines;
}

std::string SummaryLines(uint64_t frames, int64_t cycles, double emulated, double host) {
  char text[256];
  std::snprintf(text, sizeof text,
                "frames: %llu\ncycles: %lld\nemulated seconds: %.3f\nhost seconds: %.3f\n"
                "speed: %.1f\n",
                static_cast<unsigned long long>(frames), static_cast<long long>(cycles), emulated,
                host, host > 0 ? emulated / host : 0.0);
  return text;
}

namespace {

std::vector<uint8_t> FrameBmpBytes(const emu::CFrameCopy& frame) {
  const uint32_t rowBytes = static_cast<uint32_t>(frame.width) * 4;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(frame.height);
  std::vector<uint8_t> bytes;
  bytes.reserve(54 + pixelBytes);
  bytes.push_back('B');
  bytes.push_back('M');
  PutLe(bytes, 54 + pixelBytes, 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, 54, 4);
  PutLe(bytes, 40, 4);
  PutLe(bytes, static_cast<uint32_t>(frame.width), 4);
  PutLe(bytes, static_cast<uint32_t>(frame.height), 4);  // bottom-up rows
  PutLe(bytes, 1, 2);
  PutLe(bytes, 32, 2);
  PutLe(bytes, 0, 4);  // no compression
  PutLe(bytes, pixelBytes, 4);
  PutLe(bytes, 2835, 4);  // 72 dpi
  PutLe(bytes, 2835, 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, 0, 4);
  for (int y = frame.height - 1; y >= 0; --y) {
    for (int x = 0; x < frame.width; ++x) PutLe(bytes, frame.At(x, y), 4);  // B, G, R, A
  }
  return bytes;
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int32_t rate) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  for (char c : {'R', 'I', 'F', 'F'}) bytes.push_back(static_cast<uint8_t>(c));
  PutLe(bytes, 36 + dataBytes, 4);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(static_cast<uint8_t>(c));
  PutLe(bytes, 16, 4);
  PutLe(bytes, 1, 2);  // PCM
  PutLe(bytes, 1, 2);  // mono
  PutLe(bytes, static_cast<uint32_t>(rate), 4);
  PutLe(bytes, static_cast<uint32_t>(rate) * 2, 4);
  PutLe(bytes, 2, 2);
  PutLe(bytes, 16, 2);
  for (char c : {'d', 'a', 't', 'a'}) bytes.push_back(static_cast<uint8_t>(c));
  PutLe(bytes, dataBytes, 4);
  for (int16_t sample : samples) PutLe(bytes, static_cast<uint16_t>(sample), 2);
  return bytes;
}

}  // namespace

bool WriteFrameBmp(const emu::CFrameCopy& frame, const common::CPath& path) {
  if (frame.width <= 0 || frame.height <= 0) return false;
  return WriteWhole(FrameBmpBytes(frame), path);
}

bool WriteWav(const std::vector<int16_t>& samples, int32_t rate, const common::CPath& path) {
  return WriteWhole(WavBytes(samples, rate), path);
}

// ---- The command line ----------------------------------------------------------------

namespace {

constexpr double kMaxSeconds = 600;

constexpr const char* kUsage =
    "usage: vector-run [--model w|02] [--rom FILE] [--fdd FILE] [--edd FILE] [--data DIR]\n"
    "                  [--seconds N] [--bmp OUT.bmp] [--wav OUT.wav]\n";

int Problem(std::string* err, const std::string& line) {
  *err = "vector-run: " + line + "\n";
  return 2;
}

// Whether two names given on the command line name the same file as
// written: the separators alike, and letters of either case alike where
// the file system ignores it (Windows).
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  const bool foldCase = common::GetPathSeparator() == '\\';
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x == '\\') x = '/';
    if (y == '\\') y = '/';
    if (foldCase && x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (foldCase && y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& arguments, std::string* out,
                   std::string* err) {
  CRunOptions options;
  double seconds = 10;
  std::string bmp;
  std::string wav;
  std::string rom;
  std::string fdd;
  std::string edd;
  for (size_t i = 0; i < arguments.size(); i += 2) {
    const std::string& option = arguments[i];
    if (i + 1 >= arguments.size()) {
      *err = kUsage;
      return 2;
    }
    const std::string& value = arguments[i + 1];
    if (option == "--model" && (value == "w" || value == "02")) {
      options.model = value == "w" ? emu::CVector06cMachine::kModelBios
                                   : emu::CVector06cMachine::kModelBootRom;
    } else if (option == "--rom") {
      rom = value;
      options.rom = PathOf(value);
    } else if (option == "--fdd") {
      fdd = value;
      options.fdd = PathOf(value);
    } else if (option == "--edd") {
      edd = value;
      options.edd = PathOf(value);
    } else if (option == "--data") {
      options.data = PathOf(value);
    } else if (option == "--seconds") {
      char* end = nullptr;
      seconds = std::strtod(value.c_str(), &end);
      // The capture keeps every sound block: ten minutes hold about 350 MB.
      if (!end || *end || !(seconds > 0) || seconds > kMaxSeconds) {
        *err = kUsage;
        return 2;
      }
    } else if (option == "--bmp" && !value.empty()) {
      bmp = value;
    } else if (option == "--wav" && !value.empty()) {
      wav = value;
    } else {
      *err = kUsage;
      return 2;
    }
  }

  // An output never replaces an image the run reads, nor the other output.
  for (const std::string& output : {bmp, wav}) {
    if (output.empty()) continue;
    for (const std::string& input : {rom, fdd, edd}) {
      if (SameName(output, input)) {
        return Problem(err, "the output \"" + output + "\" is an image of the run");
      }
    }
  }
  if (!bmp.empty() && SameName(bmp, wav)) {
    return Problem(err, "the BMP and the WAV are the same file \"" + bmp + "\"");
  }

  CHeadlessMachine run;
  std::string error;
  if (!run.Open(options, &error) || !run.Start(&error)) return Problem(err, error);
  const int64_t fiftieths = static_cast<int64_t>(seconds * 50 + 0.5);
  const auto begin = std::chrono::steady_clock::now();
  bool ran = true;
  if (wav.empty()) {
    // Without a WAV to write the sound is dropped once a second.
    for (int64_t done = 0; ran && done < fiftieths; done += 50) {
      ran = run.RunFiftieths(fiftieths - done < 50 ? fiftieths - done : 50);
      run.Capture().Clear();
    }
  } else {
    ran = run.RunFiftieths(fiftieths);
  }
  if (!ran) {
    // A break switch of the stored settings stopped the machine: the run did
    // not last its seconds, so nothing it made is written.
    std::string line;
    for (const std::string& text : run.TakeLines()) {
      if (text.find(" BREAK] ") != std::string::npos) line = text;
    }
    run.Stop();
    return Problem(err, line.empty() ? std::string("the run stopped before its end")
                                     : "the run stopped at a debugger break: " + line);
  }
  const double host =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const uint64_t frames = run.GetFrames();
  const int64_t cycles = run.GetCycles();
  run.Stop();

  emu::CFrameCopy frame;
  if (!bmp.empty() &&
      (!run.Renderer().GetLastFrame(&frame) || frame.width <= 0 || frame.height <= 0)) {
    return Problem(err, "no frame was drawn to write into \"" + bmp + "\"");
  }
  // Both files go to temporaries first and replace their targets only when
  // both are complete: a run that cannot write one of them writes neither.
  struct COutput {
    std::string name;
    common::CPath path;
    std::vector<uint8_t> bytes;
  };
  std::vector<COutput> outputs;
  if (!bmp.empty()) outputs.push_back({bmp, PathOf(bmp), FrameBmpBytes(frame)});
  if (!wav.empty()) {
    outputs.push_back({wav, PathOf(wav),
                       WavBytes(run.Capture().GetTrack(), emu::CSoundCapture::kTrackRate)});
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (WriteTemporary(outputs[i].bytes, outputs[i].path)) continue;
    for (size_t k = 0; k < i; ++k) common::RemoveFile(TemporaryOf(outputs[k].path));
    return Problem(err, "cannot write \"" + outputs[i].name + "\"");
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (common::ReplaceFile(TemporaryOf(outputs[i].path), outputs[i].path)) continue;
    for (size_t k = i; k < outputs.size(); ++k) common::RemoveFile(TemporaryOf(outputs[k].path));
    return Problem(err, "cannot write \"" + outputs[i].name + "\"");
  }
  *out = SummaryLines(frames, cycles, static_cast<double>(fiftieths) / 50.0, host);
  return 0;
}

}  // namespace vectorrun
