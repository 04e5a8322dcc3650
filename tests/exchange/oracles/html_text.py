# Prints the text of an HTML document (as a browser's DOM dump gives it), one
# text node per line, then the names of the elements it holds, for the
# field-book report tests.
import sys
from html.parser import HTMLParser


class Text(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.texts = []
        self.tags = set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)

    def handle_data(self, data):
        if data.strip():
            self.texts.append(data.strip())


p = Text()
p.feed(open(sys.argv[1], encoding="utf-8").read())
for t in p.texts:
    print(t)
print("TAGS " + " ".join(sorted(p.tags)))
