#pragma once
// The shared file helpers under the names the framework's tests use.
#include "support/file_helpers.h"

namespace frameworktest {

using testsupport::MakeFolder;
using testsupport::Narrow;
using testsupport::ReadFileBytes;
using testsupport::Separator;
using testsupport::Text;
using testsupport::WriteFileBytes;
using testsupport::WriteFileOfSize;

}  // namespace frameworktest
