// The answer preferences of the assistant: the language of explanations and
// summaries, and whether answers may go beyond the books.
import { ChevronDown } from "lucide-react";
import { Button } from "../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuRadioGroup, DropdownMenuRadioItem, DropdownMenuTrigger } from "../ui/menu";
import { ANSWER_LANGUAGES, SAME_AS_PASSAGE } from "./presets";

/** The answer languages as radio items, "Same as the passage" (the empty
 * value) first; also the assistant panel's summary language menu. */
export function AnswerLanguageItems({ value, onChoose }: { value: string; onChoose: (language: string) => void }) {
  return (
    <DropdownMenuRadioGroup value={value} onValueChange={onChoose}>
      <DropdownMenuRadioItem value="">{SAME_AS_PASSAGE}</DropdownMenuRadioItem>
      {ANSWER_LANGUAGES.map((language) => (
        <DropdownMenuRadioItem key={language} value={language}>
          {language}
        </DropdownMenuRadioItem>
      ))}
    </DropdownMenuRadioGroup>
  );
}

export function AnswerLanguageMenu({ value, onChoose }: { value: string; onChoose: (language: string) => void }) {
  return (
    <div className="flex flex-col gap-1.5">
      <span className="text-sm font-medium">Answer language</span>
      <div>
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline" size="sm" aria-label="Answer language">
              {value === "" ? SAME_AS_PASSAGE : value}
              <ChevronDown className="text-muted-foreground" />
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="start" className="max-h-80 overflow-y-auto">
            <AnswerLanguageItems value={value} onChoose={onChoose} />
          </DropdownMenuContent>
        </DropdownMenu>
      </div>
      <p className="text-xs text-muted-foreground">
        What Explain, Simplify and chapter summaries come back in, whatever language the book is. Ask always answers in the language
        you typed the question in.
      </p>
    </div>
  );
}

export function StrictnessChoice({ strict, onChoose }: { strict: boolean; onChoose: (strict: boolean) => void }) {
  return (
    <div className="flex flex-col gap-1.5">
      <div role="group" aria-label="Answer sources" className="flex flex-wrap gap-2">
        <Button variant="outline" size="sm" aria-pressed={strict} onClick={() => onChoose(true)}>
          Sources only
        </Button>
        <Button variant="outline" size="sm" aria-pressed={!strict} onClick={() => onChoose(false)}>
          Sources + model
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        {strict
          ? "Answers only from what your books say, and says so when they say nothing."
          : "Lets the model go beyond your books. Anything it adds is marked in the answer and left uncited."}
      </p>
    </div>
  );
}
