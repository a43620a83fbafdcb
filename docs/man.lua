-- pandoc filter for the manual pages: pictures mean nothing in a terminal,
-- and links between the Markdown chapters become plain text, since the
-- chapters are all in the same page.
function Image(_) return {} end

function Link(el)
  if el.target:match("%.md$") or el.target:match("%.md#") then
    return el.content
  end
end
