// Uploaded images: checked by their bytes, stored under the data folder with a
// random name and served back read-only.
#pragma once

#include "app.h"

#include <optional>
#include <string>

namespace tolami {

// "jpg", "png" or "webp" when the bytes start like such an image.
std::optional<std::string> sniffImage(const std::string &bytes);
// Stores the image and returns its address ("/uploads/<name>"); throws ApiError 400 otherwise.
std::string storeImage(App &app, const std::string &bytes);
// Removes a stored file behind an address of ours; other addresses are left alone.
void removeStoredImage(App &app, const std::string &url);
// True for an address this server handed out for a stored upload.
bool isStoredImageUrl(const std::string &url);
// Writes bytes under a new name without checks (demo data made by the server itself).
std::string storeGenerated(App &app, const std::string &bytes, const std::string &ext);

} // namespace tolami
