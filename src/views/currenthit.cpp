#include "views/currenthit.h"

#include <cstdio>

namespace {

// The mark of a hit is the <b> element right after its anchor, or the <b>
// the anchor stands in (the anchor of a '?' gap).
constexpr char kScript[] = R"JS((function (name) {
  var old = document.querySelectorAll('[data-morvane-current]');
  for (var i = 0; i < old.length; ++i) {
    old[i].setAttribute('style', old[i].getAttribute('data-morvane-current'));
    old[i].removeAttribute('data-morvane-current');
  }
  var anchor = document.getElementsByName(name)[0];
  if (!anchor) return '';
  var mark = anchor.nextElementSibling;
  if (!mark || mark.tagName !== 'B') mark = anchor.parentElement;
  if (!mark || mark.tagName !== 'B') return '';
  mark.setAttribute('data-morvane-current', mark.getAttribute('style') || '');
  mark.setAttribute('style', 'color:#FFFFFF;background:#B00000;outline:2px solid #1E50C8;');
  return name;
})('%04d'))JS";

}  // namespace

std::string CurrentHitScript(int hit) {
  if (hit < 0) hit = 0;
  if (hit > 9999) hit = 9999;
  char text[sizeof kScript + 8];
  std::snprintf(text, sizeof text, kScript, hit);
  return text;
}
