// The web site's legal pages (UTF-8 HTML): privacy policy and the KVKK disclosure.
#pragma once

namespace tolami {

const char *privacyPageHtml();
const char *kvkkPageHtml();

} // namespace tolami
